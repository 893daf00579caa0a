# `cpack` in the Linux build makes the packages:
#   DEB: three Debian packages, installed under /usr:
#        libvornel1     libvornel.so.1 in the multiarch library directory, with its shlibs
#                       file and an ldconfig trigger;
#        libvornel-dev  vornel/vornel.h, the libvornel.so link, the CMake package and vornel.pc;
#        vornel         the vornel program, its manual page vornel(1) and the systemd unit
#                       that records the firmware facts at boot.
#        Each carries its copyright (machine-readable) and changelog.Debian.gz.
#   ZIP: vornel-VERSION-windows.zip with the installs of the Windows builds named by
#        VORNEL_WINDOWS_BUILDS (by default build/win32 and build/win64 beside this build):
#        x86/ and x64/ each with VornelDll.dll, its import libraries (libVornelDll.dll.a,
#        VornelDll.lib), VornelDll.def and vornel.exe, include/vornel/vornel.h and LICENSE.
# `cpack -G DEB` or `cpack -G ZIP` makes one of them.
if(WIN32)
  return()
endif()

get_filename_component(VORNEL_BUILDS_DIR ${CMAKE_BINARY_DIR} DIRECTORY)
set(VORNEL_WINDOWS_BUILDS "${VORNEL_BUILDS_DIR}/win32;${VORNEL_BUILDS_DIR}/win64" CACHE STRING
  "The Windows build trees whose installs make the ZIP package")
set(VORNEL_PACKAGE_MAINTAINER "Vornel maintainers <packages@vornel.example.org>" CACHE STRING
  "The maintainer the Debian packages name (name and e-mail address)")
set(VORNEL_PACKAGE_HOMEPAGE "https://vornel.example.org/" CACHE STRING "The project's home page")
# The Debian revision: the packaging's own number, after the upstream version.
set(VORNEL_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the packages")
set(VORNEL_DEBIAN_VERSION ${PROJECT_VERSION}-${VORNEL_DEBIAN_REVISION})

set(CPACK_PACKAGE_NAME vornel)
set(CPACK_PACKAGE_VENDOR "The Vornel authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VORNEL_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB ZIP)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Packages carry stripped binaries (the build trees keep their debugging information).
set(CPACK_STRIP_FILES ON)

# The Debian packages, one a component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development program)
# Absolute destinations (the systemd unit in /lib/systemd/system) land in the package's tree.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORNEL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORNEL_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE vornel)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(VORNEL_DEBIAN_EXACT "(= ${VORNEL_DEBIAN_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvornel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "machine-identity library (BIOS, disk, CPU and network facts)
Vornel reports which machine a host application runs on: the BIOS serial
and date, the disk serial, the CPU serial and brand, the MAC addresses, the
local IP address and the computer name, each as 8-bit text in a buffer the
caller owns, and a hardware summary and a machine code built from them.

This package holds the shared library.")
# The shlibs file and the ldconfig trigger are the package's own (its Depends are filled in by
# dpkg-shlibdeps when cpack runs, see cpack_generators.cmake.in): cpack's own shlibs
# generation would add maintainer scripts that call ldconfig.
set(VORNEL_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/libvornel1.shlibs ${VORNEL_PACKAGE_BUILD_DIR}/runtime/shlibs @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/libvornel1.triggers ${VORNEL_PACKAGE_BUILD_DIR}/runtime/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  "${VORNEL_PACKAGE_BUILD_DIR}/runtime/shlibs;${VORNEL_PACKAGE_BUILD_DIR}/runtime/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvornel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvornel${PROJECT_VERSION_MAJOR} ${VORNEL_DEBIAN_EXACT}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "machine-identity library (development files)
Vornel reports which machine a host application runs on: BIOS, disk, CPU
and network identity as text in caller buffers.

This package holds the header vornel/vornel.h, the link to the library, the
CMake package (find_package(Vornel CONFIG)) and vornel.pc for pkg-config.")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vornel)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libvornel${PROJECT_VERSION_MAJOR} ${VORNEL_DEBIAN_EXACT}")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "machine identity as the Vornel library reports it (program)
This program prints every fact the Vornel machine-identity library
reports about this machine (BIOS, disk, CPU and network identity), as a
table or as JSON; explains which source each fact came from; and captures
the machine as a file for the library's simulated machine.

A systemd service records at boot the firmware facts only root may read,
so that the library gives every user the same answers.")
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/vornel.${script} ${VORNEL_PACKAGE_BUILD_DIR}/program/${script} COPYONLY)
  list(APPEND CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA ${VORNEL_PACKAGE_BUILD_DIR}/program/${script})
endforeach()
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's copyright and changelog.Debian.gz, and the program's systemd unit: only in
# the packages (EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`).
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/copyright ${VORNEL_PACKAGE_BUILD_DIR}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/changelog.Debian ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian.gz
  COMMAND gzip -9nc ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian > ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian.gz
  DEPENDS ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian VERBATIM)
add_custom_target(vornel_debian_changelog ALL DEPENDS ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian.gz)
foreach(pair runtime:libvornel${PROJECT_VERSION_MAJOR} development:libvornel-dev program:vornel)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${VORNEL_PACKAGE_BUILD_DIR}/copyright ${VORNEL_PACKAGE_BUILD_DIR}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
# These packages are not uploaded to Debian, so their first changelog entry closes no
# "intent to package" bug: each package says so to lintian.
foreach(package libvornel${PROJECT_VERSION_MAJOR} libvornel-dev vornel)
  set(override ${VORNEL_PACKAGE_BUILD_DIR}/lintian/${package})
  file(WRITE ${override}.new "# Packaged outside Debian: there is no intent-to-package bug to close.\n"
       "${package}: initial-upload-closes-no-bugs [usr/share/doc/${package}/changelog.Debian.gz:1]\n")
  configure_file(${override}.new ${override} COPYONLY)
endforeach()
install(FILES ${VORNEL_PACKAGE_BUILD_DIR}/lintian/libvornel${PROJECT_VERSION_MAJOR}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT runtime EXCLUDE_FROM_ALL)
install(FILES ${VORNEL_PACKAGE_BUILD_DIR}/lintian/libvornel-dev
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT development EXCLUDE_FROM_ALL)
install(FILES ${VORNEL_PACKAGE_BUILD_DIR}/lintian/vornel
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT program EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/docs/json.md ${CMAKE_SOURCE_DIR}/docs/vornel-json.schema.json
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vornel COMPONENT program EXCLUDE_FROM_ALL)
set(VORNEL_SYSTEMD_UNIT ${CMAKE_SOURCE_DIR}/cmake/package/vornel-firmware-facts.service)
install(FILES ${VORNEL_SYSTEMD_UNIT} DESTINATION /lib/systemd/system COMPONENT program EXCLUDE_FROM_ALL)

# Each generator packages its own builds (read by cpack, generator by generator).
set(VORNEL_LINUX_BUILD ${CMAKE_BINARY_DIR})
set(VORNEL_LIBRARY_FILE $<TARGET_FILE:vornel_shared>)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/cpack_generators.cmake.in
  ${CMAKE_BINARY_DIR}/package/cpack_generators.cmake.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/cpack_generators.cmake
  INPUT ${CMAKE_BINARY_DIR}/package/cpack_generators.cmake.configured)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack_generators.cmake)

include(CPack)
