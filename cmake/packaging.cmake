# `cpack` in the Linux build makes the packages:
#   DEB: vornel_VERSION_amd64.deb with libvornel.so, vornel/vornel.h, the vornel program, the
#        CMake package and vornel.pc, installed under /usr.
#   ZIP: vornel-VERSION-windows.zip with the installs of the Windows builds named by
#        VORNEL_WINDOWS_BUILDS (by default build/win32 and build/win64 beside this build):
#        x86/ and x64/ each with VornelDll.dll, libVornelDll.dll.a and vornel.exe, and
#        include/vornel/vornel.h.
# `cpack -G DEB` or `cpack -G ZIP` makes one of them.
if(WIN32)
  return()
endif()

get_filename_component(VORNEL_BUILDS_DIR ${CMAKE_BINARY_DIR} DIRECTORY)
set(VORNEL_WINDOWS_BUILDS "${VORNEL_BUILDS_DIR}/win32;${VORNEL_BUILDS_DIR}/win64" CACHE STRING
  "The Windows build trees whose installs make the ZIP package")

set(CPACK_PACKAGE_NAME vornel)
set(CPACK_PACKAGE_VENDOR "Vornel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Machine identity (BIOS, disk, CPU and network facts as text) for hosts on Linux and Windows.")
set(CPACK_PACKAGE_CONTACT "Vornel maintainers <vornel@localhost>")
set(CPACK_GENERATOR DEB ZIP)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Packages carry stripped binaries (the build trees keep their debugging information).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Each generator packages its own builds (read by cpack, generator by generator).
set(VORNEL_LINUX_BUILD ${CMAKE_BINARY_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/cpack_generators.cmake.in
  ${CMAKE_BINARY_DIR}/package/cpack_generators.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack_generators.cmake)

include(CPack)
