# Network identity end to end on Linux: the host program calls the network exports inside
# network namespaces the test creates (veth pairs with chosen addresses, a private
# /etc/hosts, a scratch /sys/class/net that gives one interface a device, a namespace that
# keeps the host's sysfs), and on the machine itself against what the test reads from
# /sys/class/net.
add_executable(vornel_net_host ${CMAKE_CURRENT_LIST_DIR}/net_host.c)
target_include_directories(vornel_net_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_net_host PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(vornel_net_host vornel_shared)

foreach(scenario mac_lists identifying_mac single_adapter_ip own_tcp_ip ranked_ip own_name no_own_sysfs)
  add_test(NAME e2e_linux_net_${scenario}
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_net_tests.sh ${scenario}
            $<TARGET_FILE:vornel_net_host> $<TARGET_FILE:vornel_shared>)
endforeach()
add_test(NAME e2e_linux_net_this_machine
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_this_machine.sh $<TARGET_FILE:vornel_net_host> $<TARGET_FILE:vornel_shared>)
set_tests_properties(e2e_linux_net_mac_lists e2e_linux_net_identifying_mac e2e_linux_net_single_adapter_ip
  e2e_linux_net_own_tcp_ip e2e_linux_net_ranked_ip e2e_linux_net_own_name e2e_linux_net_no_own_sysfs
  e2e_linux_net_this_machine PROPERTIES SKIP_RETURN_CODE 77)
