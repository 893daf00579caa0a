# What `cmake --install` puts where.
#   Linux: libvornel.so (with its soname links) in the multiarch library directory
#   (lib/x86_64-linux-gnu), vornel/vornel.h, the vornel program, a CMake package
#   (find_package(Vornel CONFIG) gives Vornel::vornel) and vornel.pc for pkg-config. Each file
#   belongs to the component of the Debian package that ships it: runtime (libvornel1),
#   development (libvornel-dev), program (vornel). What only the Debian packages carry (their
#   copyright, changelog and the systemd unit) is installed by cpack alone.
#   Windows: VornelDll.dll, its import libraries, its module-definition file and the vornel
#   program under x86/ or x64/, and the header and the licence, so the two builds' installs lie
#   side by side in one tree.
# Binaries are installed stripped, unless the build is a Debug build.
# The library directory is the multiarch one whatever the prefix (GNUInstallDirs picks it only
# for /usr), so an install anywhere has the layout of the packages; -DVORNEL_MULTIARCH=OFF
# keeps GNUInstallDirs' choice, and any CMAKE_INSTALL_LIBDIR other than its plain "lib" holds.
option(VORNEL_MULTIARCH "Install the library into lib/<multiarch triplet>" ON)
include(GNUInstallDirs)
if(NOT WIN32 AND VORNEL_MULTIARCH AND CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  set(CMAKE_INSTALL_FULL_LIBDIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
endif()

# (cmake_install.cmake reads CMAKE_INSTALL_DO_STRIP when it runs, for whichever component it
# installs, so each component sets it first.)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(component runtime development program)
    install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)" COMPONENT ${component})
  endforeach()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/include/vornel/vornel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vornel
        COMPONENT development)

if(WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT runtime)
  install(TARGETS vornel_dll vornel_cli RUNTIME DESTINATION ${VORNEL_WINDOWS_ARCHITECTURE} COMPONENT runtime)
  install(FILES ${VORNEL_IMPORT_LIBRARY} ${VORNEL_MSVC_IMPORT_LIBRARY} ${VORNEL_MODULE_DEFINITION}
          DESTINATION ${VORNEL_WINDOWS_ARCHITECTURE} COMPONENT development)
  return()
endif()

include(CMakePackageConfigHelpers)
set(VORNEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vornel)

set_target_properties(vornel_shared PROPERTIES EXPORT_NAME vornel)
target_include_directories(vornel_shared INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS vornel_shared EXPORT VornelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(EXPORT VornelTargets NAMESPACE Vornel:: DESTINATION ${VORNEL_CMAKE_PACKAGE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/VornelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/VornelConfig.cmake INSTALL_DESTINATION ${VORNEL_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VornelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/VornelConfig.cmake ${CMAKE_BINARY_DIR}/package/VornelConfigVersion.cmake
  DESTINATION ${VORNEL_CMAKE_PACKAGE_DIR} COMPONENT development)

# vornel.pc finds its prefix from where it lies, so the tree can be installed anywhere.
set(VORNEL_PC_PREFIX "\${pcfiledir}")
string(REPLACE "/" ";" VORNEL_PC_LIBDIR_PARTS "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(part ${VORNEL_PC_LIBDIR_PARTS})
  string(APPEND VORNEL_PC_PREFIX "/..")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/vornel.pc.in ${CMAKE_BINARY_DIR}/package/vornel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/vornel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The vornel program loads libvornel.so from its own directory. It is installed with a link to
# the library in a directory of its own under the library directory, and on the PATH as a link
# to it (the program finds its directory through /proc/self/exe, which names the real file).
set(VORNEL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/vornel)
install(TARGETS vornel_cli RUNTIME DESTINATION ${VORNEL_PROGRAM_DIR} COMPONENT program)
file(RELATIVE_PATH VORNEL_BINDIR_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${VORNEL_PROGRAM_DIR}/vornel)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"../libvornel.so.${PROJECT_VERSION_MAJOR}\"
       \"\${root}/${VORNEL_PROGRAM_DIR}/libvornel.so\" SYMBOLIC)
  file(CREATE_LINK \"${VORNEL_BINDIR_TO_PROGRAM}\" \"\${root}/${CMAKE_INSTALL_BINDIR}/vornel\" SYMBOLIC)
  message(STATUS \"Linking: \${root}/${CMAKE_INSTALL_BINDIR}/vornel -> ${VORNEL_BINDIR_TO_PROGRAM}\")
" COMPONENT program)

# The manual page, compressed as Debian ships manual pages (gzip -9n: no name, no time stamp,
# so the package is the same from one build to the next).
set(VORNEL_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/vornel.1 ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1 @ONLY)
add_custom_command(OUTPUT ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1.gz
  COMMAND gzip -9nc ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1 > ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1.gz
  DEPENDS ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1 VERBATIM)
add_custom_target(vornel_manual_page ALL DEPENDS ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1.gz)
install(FILES ${VORNEL_PACKAGE_BUILD_DIR}/vornel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
