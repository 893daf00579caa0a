# The network benchmarks on Linux: the three network exports from the snapshot and on the
# native path (the core and the Linux backend linked in, the snapshot marked empty), the TCP
# lookups alone, and beside each the same kernel work done directly.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vornel_net_bench ${CMAKE_CURRENT_LIST_DIR}/bench_network.cpp)
  target_link_libraries(vornel_net_bench PRIVATE vornel_linux_core vornel_test_hooks benchmark::benchmark benchmark::benchmark_main)
  # The first call of a freshly executed process, timed by a program of its own.
  add_executable(vornel_first_call ${CMAKE_CURRENT_LIST_DIR}/first_call.c)
  target_link_libraries(vornel_first_call PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(vornel_net_bench PRIVATE VORNEL_FIRST_CALL="$<TARGET_FILE:vornel_first_call>"
                                                      VORNEL_SHARED_LIBRARY="$<TARGET_FILE:vornel_shared>")
  add_dependencies(vornel_net_bench vornel_first_call vornel_shared)
endif()
