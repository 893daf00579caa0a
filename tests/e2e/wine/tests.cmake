# End-to-end tests of VornelDll.dll under Wine: host programs built here load the real DLL in
# a Wine prefix of the test's own. Also checks the DLL's export and import tables.
set(VORNEL_WINE_DIR ${CMAKE_SOURCE_DIR}/tests/e2e/wine)
set(VORNEL_WINE_OUTPUT ${CMAKE_BINARY_DIR}/wine-tests)

add_library(vornel_wine_check STATIC ${VORNEL_WINE_DIR}/hosts/common/check.cpp
                                     ${VORNEL_WINE_DIR}/hosts/common/machine_facts.cpp)

# Loads VornelDll.dll by name and checks calls, transfer, identity texts and the companion.
# The recording thunk is written per architecture: stack_call_x86.cpp or stack_call_x64.cpp.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VORNEL_WINE_ARCH win64)
  set(VORNEL_OTHER_THUNK stack_call_x86)
else()
  set(VORNEL_WINE_ARCH win32)
  set(VORNEL_OTHER_THUNK stack_call_x64)
endif()
file(GLOB VORNEL_WINE_HOST_SOURCES CONFIGURE_DEPENDS ${VORNEL_WINE_DIR}/hosts/exports/*.cpp)
list(FILTER VORNEL_WINE_HOST_SOURCES EXCLUDE REGEX "/${VORNEL_OTHER_THUNK}\\.cpp$")
add_executable(vornel_wine_host ${VORNEL_WINE_HOST_SOURCES})
target_include_directories(vornel_wine_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_wine_host PRIVATE vornel_wine_check version)
add_dependencies(vornel_wine_host vornel_dll)

# Links the core and the Windows backend in and checks the backend's areas directly; carries
# the VORNEL_INI resource.
file(GLOB VORNEL_WINE_BACKEND_SOURCES CONFIGURE_DEPENDS ${VORNEL_WINE_DIR}/hosts/backend/*.cpp)
add_executable(vornel_win32_backend_host ${VORNEL_WINE_BACKEND_SOURCES} ${VORNEL_WINE_DIR}/hosts/backend/backend_host.rc)
target_include_directories(vornel_win32_backend_host PRIVATE ${VORNEL_WINE_DIR}/hosts/backend)
target_link_libraries(vornel_win32_backend_host PRIVATE vornel_win32_core vornel_wine_check)
set_source_files_properties(${VORNEL_WINE_DIR}/hosts/backend/backend_host.rc PROPERTIES
  OBJECT_DEPENDS ${VORNEL_WINE_DIR}/hosts/backend/vornel_test.ini)

# Links against libVornelDll.dll.a.
add_executable(vornel_import_library_host ${VORNEL_WINE_DIR}/hosts/import_library/main.cpp)
target_link_libraries(vornel_import_library_host PRIVATE vornel_dll_import vornel_wine_check)

# Two copies of a stand-in companion, told apart by their answers.
foreach(copy BESIDE PLANTED)
  string(TOLOWER ${copy} copy_dir)
  add_library(vornel_companion_${copy_dir} SHARED ${VORNEL_WINE_DIR}/companion/ostrevi.cpp)
  target_compile_definitions(vornel_companion_${copy_dir} PRIVATE VORNEL_COMPANION_NAME=${copy})
  set_target_properties(vornel_companion_${copy_dir} PROPERTIES
    OUTPUT_NAME Ostrevi PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${VORNEL_WINE_OUTPUT}/companion-${copy_dir}
    ARCHIVE_OUTPUT_DIRECTORY ${VORNEL_WINE_OUTPUT}/companion-${copy_dir})
endforeach()

set_target_properties(vornel_wine_host vornel_win32_backend_host vornel_import_library_host PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${VORNEL_WINE_OUTPUT})

# Where the script finds what it runs.
file(GENERATE OUTPUT ${VORNEL_WINE_OUTPUT}/paths.sh CONTENT
"work='${VORNEL_WINE_OUTPUT}'
wine_arch='${VORNEL_WINE_ARCH}'
version='${PROJECT_VERSION}'
dll='$<TARGET_FILE:vornel_dll>'
vornel_program='$<TARGET_FILE:vornel_cli>'
exports_host='$<TARGET_FILE:vornel_wine_host>'
backend_host='$<TARGET_FILE:vornel_win32_backend_host>'
import_library_host='$<TARGET_FILE:vornel_import_library_host>'
companion_beside='$<TARGET_FILE:vornel_companion_beside>'
companion_planted='$<TARGET_FILE:vornel_companion_planted>'
ini='${VORNEL_WINE_DIR}/hosts/backend/vornel_test.ini'
")

add_test(NAME wine_dll_image
  COMMAND sh ${VORNEL_WINE_DIR}/check_dll_image.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:vornel_dll>
          ${VORNEL_WINDOWS_ARCHITECTURE})
# Every import of the DLL is a function Windows XP exports (the list beside the script).
add_test(NAME wine_dll_xp_imports
  COMMAND sh ${VORNEL_WINE_DIR}/check_xp_imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:vornel_dll>
          ${VORNEL_WINE_DIR}/xp_system_exports.txt)
add_test(NAME wine_end_to_end COMMAND sh ${VORNEL_WINE_DIR}/run_wine_tests.sh ${VORNEL_WINE_OUTPUT}/paths.sh)
set_tests_properties(wine_end_to_end PROPERTIES TIMEOUT 600 RESOURCE_LOCK vornel_wine_prefix)

# The Wine tests of single areas (tests/e2e/wine/<area>/tests.cmake) join this layer. The
# 64-bit build runs the layer above only (image, calls, transfer rule, identity, companion,
# import library, version resource): the areas' own suites run on the 32-bit build.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  file(GLOB VORNEL_WINE_AREA_TESTS CONFIGURE_DEPENDS ${VORNEL_WINE_DIR}/*/tests.cmake)
  foreach(area_tests ${VORNEL_WINE_AREA_TESTS})
    include(${area_tests})
  endforeach()
endif()

# The C example host against this build's installed tree, under Wine.
add_test(NAME package_wine_example
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/run_wine_example.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/package-test ${CMAKE_C_COMPILER} ${VORNEL_WINDOWS_ARCHITECTURE})
set_tests_properties(package_wine_example PROPERTIES TIMEOUT 300)
