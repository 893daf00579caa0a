# Disk serial and BIOS serial end to end under Wine (Windows build only): with WMI made to
# fail in the test's own prefix, the drive methods and the firmware read answer their
# defaults with every handle and library given back; with WMI, the library's values equal
# what Wine's WMI reports to an independent reader.
set(DISK_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DISK_WINE_OUT ${CMAKE_BINARY_DIR}/wine-disk)
set(DISK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-disk)

add_executable(disk_wine_query ${DISK_WINE_DIR}/disk_wmi_query.cpp)
target_link_libraries(disk_wine_query PRIVATE ole32 oleaut32 wbemuuid uuid)
add_executable(disk_wine_host ${DISK_WINE_DIR}/disk_host.cpp)
set_target_properties(disk_wine_query disk_wine_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DISK_WINE_OUT})

add_test(NAME e2e_wine_disk
  COMMAND bash ${DISK_WINE_DIR}/run_disk_wine_tests.sh ${DISK_WINE_PREFIX} $<TARGET_FILE:vornel_dll>
    $<TARGET_FILE:disk_wine_query> $<TARGET_FILE:disk_wine_host>)
set_tests_properties(e2e_wine_disk PROPERTIES TIMEOUT 300 RESOURCE_LOCK wineprefix-disk)
