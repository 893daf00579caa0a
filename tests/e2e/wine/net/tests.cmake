# Network identity under Wine (Windows build only): the library's MAC list, identifying MAC
# and local IP against what Wine reports to an independent reader, inside a network namespace
# of the test's own, with WMI and with WMI made to fail.
add_executable(net_wine_host ${CMAKE_CURRENT_LIST_DIR}/net_wine_host.cpp)
target_link_libraries(net_wine_host PRIVATE iphlpapi ws2_32 ole32 oleaut32 wbemuuid uuid)
set_target_properties(net_wine_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-net)
add_test(NAME e2e_wine_net
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_net_wine_tests.sh ${CMAKE_BINARY_DIR}/wineprefix-net
          $<TARGET_FILE:vornel_dll> $<TARGET_FILE:net_wine_host>)
set_tests_properties(e2e_wine_net PROPERTIES TIMEOUT 300 RESOURCE_LOCK wineprefix-net SKIP_RETURN_CODE 77)
