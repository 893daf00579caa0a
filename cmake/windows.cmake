# Windows build (MinGW, 32-bit or 64-bit by the toolchain file): VornelDll.dll with its import
# library, the vornel program and, with tests on, the Wine test hosts. The C and C++ runtimes and winpthreads are linked in
# statically, so the library needs only Windows's own DLLs.
enable_language(RC)

file(GLOB VORNEL_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp)

set(VORNEL_WIN32_SYSTEM_LIBRARIES advapi32 ole32 oleaut32 wbemuuid uuid ws2_32)
add_link_options(-static)

add_library(vornel_platform_win32 OBJECT ${VORNEL_WIN32_SOURCES})
target_include_directories(vornel_platform_win32 PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)

# VornelDll.dll: the core over the Windows backend. The module-definition file alone decides
# the exports (nothing is marked dllexport), so only the eighteen undecorated names appear.
# Its version resource carries the project's version.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VORNEL_WINDOWS_ARCHITECTURE x64)
else()
  set(VORNEL_WINDOWS_ARCHITECTURE x86)
endif()
configure_file(${CMAKE_SOURCE_DIR}/src/api/VornelDll.rc.in ${CMAKE_BINARY_DIR}/VornelDll.rc @ONLY)
add_library(vornel_dll SHARED $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_win32>
                              $<TARGET_OBJECTS:vornel_current>
                              ${CMAKE_SOURCE_DIR}/src/api/VornelDll.def ${CMAKE_BINARY_DIR}/VornelDll.rc)
set_target_properties(vornel_dll PROPERTIES
  OUTPUT_NAME VornelDll
  PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  # In the 32-bit build the linker's own import library has only the undecorated names, which
  # a stdcall host cannot link against; it is kept out of the way of the real one below.
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linker-import-library)
target_link_libraries(vornel_dll PRIVATE ${VORNEL_WIN32_SYSTEM_LIBRARIES})

# libVornelDll.dll.a beside the DLL. 32-bit: the stdcall names hosts refer to, imported by the
# undecorated names the DLL exports. 64-bit: x64 has one convention and no decoration, so the
# import library carries the eighteen names as they are. VornelDll.lib is the same import
# library under the name MSVC's linker looks for (dlltool writes the archive of import objects
# that link.exe reads as well as ld). dlltool runs in the build directory and is given bare
# file names: it names the library's symbols and members after the names it is given, so no
# path of this build ends up in what is shipped. VornelDll.def, shipped beside them, lists the
# exports for tools that make their own import library (lib.exe /def:VornelDll.def).
set(VORNEL_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/libVornelDll.dll.a)
set(VORNEL_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/VornelDll.lib)
set(VORNEL_MODULE_DEFINITION ${CMAKE_BINARY_DIR}/VornelDll.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VORNEL_IMPORT_DEF ${CMAKE_SOURCE_DIR}/src/api/VornelDll.def)
  set(VORNEL_DLLTOOL_OPTIONS)
else()
  target_link_options(vornel_dll PRIVATE -Wl,--enable-stdcall-fixup)
  set(VORNEL_IMPORT_DEF ${CMAKE_SOURCE_DIR}/src/api/VornelDll.imports.def)
  set(VORNEL_DLLTOOL_OPTIONS --kill-at)
endif()
configure_file(${VORNEL_IMPORT_DEF} ${CMAKE_BINARY_DIR}/import-library/VornelDll.def COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/api/VornelDll.def ${VORNEL_MODULE_DEFINITION} COPYONLY)
# 32-bit: the objects are marked safe for /SAFESEH (cmake/safeseh_import_library.cmake).
set(VORNEL_SAFESEH_COMMAND)
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VORNEL_SAFESEH_COMMAND COMMAND ${CMAKE_COMMAND} -DAR=${CMAKE_AR} -DOBJCOPY=${CMAKE_OBJCOPY}
      -DLIBRARY=\${library} -P ${CMAKE_SOURCE_DIR}/cmake/safeseh_import_library.cmake)
endif()
foreach(library libVornelDll.dll.a VornelDll.lib)
  string(REPLACE "\${library}" "${library}" safeseh "${VORNEL_SAFESEH_COMMAND}")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${library}
    COMMAND ${CMAKE_DLLTOOL} --input-def VornelDll.def --dllname VornelDll.dll ${VORNEL_DLLTOOL_OPTIONS}
            --temp-prefix ${library} --output-lib ${library}
    ${safeseh}
    COMMAND ${CMAKE_COMMAND} -E rename ${library} ${CMAKE_BINARY_DIR}/${library}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/import-library
    DEPENDS ${VORNEL_IMPORT_DEF} ${CMAKE_SOURCE_DIR}/cmake/safeseh_import_library.cmake
    COMMENT "Making the import library ${library}"
    VERBATIM)
endforeach()
add_custom_target(vornel_import_library ALL DEPENDS ${VORNEL_IMPORT_LIBRARY} ${VORNEL_MSVC_IMPORT_LIBRARY})
add_library(vornel_dll_import INTERFACE)
target_link_libraries(vornel_dll_import INTERFACE ${VORNEL_IMPORT_LIBRARY})
target_include_directories(vornel_dll_import INTERFACE ${CMAKE_SOURCE_DIR}/include)
add_dependencies(vornel_dll_import vornel_import_library vornel_dll)

# The vornel program: its table loads VornelDll.dll from its own directory; explain and
# capture run the core linked in here behind the recording layer.
add_library(vornel_win32_recorded STATIC $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_win32>
                                         $<TARGET_OBJECTS:vornel_recording>)
target_include_directories(vornel_win32_recorded PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src
                                                        ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vornel_win32_recorded PUBLIC ${VORNEL_WIN32_SYSTEM_LIBRARIES})
add_executable(vornel_cli ${VORNEL_PROGRAM_SOURCES} ${CMAKE_SOURCE_DIR}/tools/vornel/library_loader_win32.cpp
                          ${CMAKE_SOURCE_DIR}/tools/vornel/random_key_win32.cpp
                          ${CMAKE_SOURCE_DIR}/tools/vornel/facts_command_win32.cpp ${VORNEL_INSPECT_SOURCES})
target_compile_definitions(vornel_cli PRIVATE VORNEL_PROGRAM_VERSION="${PROJECT_VERSION}")
set_target_properties(vornel_cli PROPERTIES OUTPUT_NAME vornel RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(vornel_cli PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_cli PRIVATE vornel_win32_recorded)
add_dependencies(vornel_cli vornel_dll)

if(VORNEL_TESTS)
  enable_testing()
  # The core over the Windows backend as a static library, for hosts that drive the backend
  # itself.
  add_library(vornel_win32_core STATIC $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_win32>
                                       $<TARGET_OBJECTS:vornel_current>)
  target_include_directories(vornel_win32_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vornel_win32_core PUBLIC ${VORNEL_WIN32_SYSTEM_LIBRARIES})
  include(${CMAKE_SOURCE_DIR}/tests/e2e/wine/tests.cmake)
endif()
