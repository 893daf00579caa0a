# VornelDll.dll under load in Wine (Windows build only): the handle count over many calls of
# each export, the caller's COM apartment kept in either model, a soak round robin over every
# export, and many threads at once. Short runs here; the long runs are the commands in the
# README ("Load and soak").
set(LOAD_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(load_wine_host ${LOAD_WINE_DIR}/load_host.cpp)
target_include_directories(load_wine_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(load_wine_host PRIVATE ole32 psapi)
set_target_properties(load_wine_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-load)

add_test(NAME load.wine
  COMMAND bash ${LOAD_WINE_DIR}/run_load_wine.sh ${CMAKE_BINARY_DIR}/wineprefix-load $<TARGET_FILE:vornel_dll>
    $<TARGET_FILE:load_wine_host> 200 2000 16 5)
set_tests_properties(load.wine PROPERTIES TIMEOUT 900 RESOURCE_LOCK wineprefix-load SKIP_RETURN_CODE 77)
