# WMI end to end under Wine (Windows build only): the library's snapshot values against an
# independent WMI query program, and later calls answering from the snapshot.
set(WMI_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WMI_WINE_OUT ${CMAKE_BINARY_DIR}/wine-wmi)
set(WMI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-wmi)

add_executable(wmi_wine_query ${WMI_WINE_DIR}/wmi_query.cpp ${WMI_WINE_DIR}/wmi_reader.cpp)
add_executable(wmi_wine_host ${WMI_WINE_DIR}/wmi_host.cpp ${WMI_WINE_DIR}/wmi_reader.cpp)
add_executable(wmi_wine_timing_host ${WMI_WINE_DIR}/wmi_timing_host.cpp)
foreach(program wmi_wine_query wmi_wine_host)
  target_link_libraries(${program} PRIVATE ole32 oleaut32 wbemuuid uuid)
endforeach()
set_target_properties(wmi_wine_query wmi_wine_host wmi_wine_timing_host PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${WMI_WINE_OUT})

add_test(NAME e2e_wine_wmi
  COMMAND bash ${WMI_WINE_DIR}/run_wmi_wine_tests.sh ${WMI_WINE_PREFIX} $<TARGET_FILE:vornel_dll>
    $<TARGET_FILE:wmi_wine_query> $<TARGET_FILE:wmi_wine_host> $<TARGET_FILE:wmi_wine_timing_host>)
set_tests_properties(e2e_wine_wmi PROPERTIES TIMEOUT 300 RESOURCE_LOCK wineprefix-wmi)
