# The network benchmarks on Linux: the three network exports from the snapshot and on the
# native path (the core and the Linux backend linked in, the snapshot marked empty), the TCP
# lookups alone, and beside each the same kernel work done directly.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vornel_net_bench ${CMAKE_CURRENT_LIST_DIR}/bench_network.cpp)
  target_link_libraries(vornel_net_bench PRIVATE vornel_linux_core vornel_test_hooks benchmark::benchmark benchmark::benchmark_main)
endif()
