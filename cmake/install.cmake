# What `cmake --install` puts where.
#   Linux: libvornel.so (with its soname links), vornel/vornel.h, the vornel program, a CMake
#   package (find_package(Vornel CONFIG) gives Vornel::vornel) and vornel.pc for pkg-config.
#   Windows: VornelDll.dll, its import library and the vornel program under x86/ or x64/, and
#   the header, so the two builds' installs lie side by side in one tree.
include(GNUInstallDirs)
install(FILES ${CMAKE_SOURCE_DIR}/include/vornel/vornel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vornel)

if(WIN32)
  install(TARGETS vornel_dll vornel_cli RUNTIME DESTINATION ${VORNEL_WINDOWS_ARCHITECTURE})
  install(FILES ${VORNEL_IMPORT_LIBRARY} DESTINATION ${VORNEL_WINDOWS_ARCHITECTURE})
  return()
endif()

include(CMakePackageConfigHelpers)
set(VORNEL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vornel)

set_target_properties(vornel_shared PROPERTIES EXPORT_NAME vornel)
target_include_directories(vornel_shared INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS vornel_shared EXPORT VornelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT VornelTargets NAMESPACE Vornel:: DESTINATION ${VORNEL_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/VornelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/VornelConfig.cmake INSTALL_DESTINATION ${VORNEL_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/VornelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/VornelConfig.cmake ${CMAKE_BINARY_DIR}/package/VornelConfigVersion.cmake
  DESTINATION ${VORNEL_CMAKE_PACKAGE_DIR})

# vornel.pc finds its prefix from where it lies, so the tree can be installed anywhere.
set(VORNEL_PC_PREFIX "\${pcfiledir}")
string(REPLACE "/" ";" VORNEL_PC_LIBDIR_PARTS "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(part ${VORNEL_PC_LIBDIR_PARTS})
  string(APPEND VORNEL_PC_PREFIX "/..")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/vornel.pc.in ${CMAKE_BINARY_DIR}/package/vornel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/vornel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The vornel program loads libvornel.so from its own directory. It is installed with a link to
# the library in a directory of its own under the library directory, and on the PATH as a link
# to it (the program finds its directory through /proc/self/exe, which names the real file).
set(VORNEL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/vornel)
install(TARGETS vornel_cli RUNTIME DESTINATION ${VORNEL_PROGRAM_DIR})
file(RELATIVE_PATH VORNEL_BINDIR_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${VORNEL_PROGRAM_DIR}/vornel)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"../libvornel.so.${PROJECT_VERSION_MAJOR}\"
       \"\${root}/${VORNEL_PROGRAM_DIR}/libvornel.so\" SYMBOLIC)
  file(CREATE_LINK \"${VORNEL_BINDIR_TO_PROGRAM}\" \"\${root}/${CMAKE_INSTALL_BINDIR}/vornel\" SYMBOLIC)
  message(STATUS \"Linking: \${root}/${CMAKE_INSTALL_BINDIR}/vornel -> ${VORNEL_BINDIR_TO_PROGRAM}\")
")
