# One Google Benchmark program from every tests/bench/*.cpp. It links the core over the
# simulated machine and loads libvornel.so by path for the Linux backend's figures.
find_package(benchmark REQUIRED)
find_package(OpenSSL REQUIRED)
file(GLOB VORNEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*.cpp)
add_executable(vornel_bench ${VORNEL_BENCH_SOURCES})
target_link_libraries(vornel_bench PRIVATE vornel_test_hooks benchmark::benchmark OpenSSL::Crypto ${CMAKE_DL_LIBS})
target_compile_definitions(vornel_bench PRIVATE VORNEL_SHARED_LIBRARY="$<TARGET_FILE:vornel_shared>")
add_dependencies(vornel_bench vornel_shared)

# The Linux backend's native paths (the core linked with the Linux backend, no snapshot), and
# the composite texts both on the native path and from a snapshot loaded afresh (the reset is a
# test-program hook).
file(GLOB VORNEL_BENCH_LINUX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/linux/*.cpp)
add_executable(vornel_bench_linux ${VORNEL_BENCH_LINUX_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/wmi_reset_snapshot.cpp)
target_link_libraries(vornel_bench_linux PRIVATE vornel_linux_core benchmark::benchmark)

# dlopen and first answer of libvornel.so against an empty C library.
include(${CMAKE_SOURCE_DIR}/tests/bench/load/load.cmake)

# The round benchmarks beside their floor (tests/bench/run.sh runs both and prints the ratios):
# a host that loads libvornel.so by path, and plain C that makes the same reads itself.
add_executable(vornel_round_library ${CMAKE_SOURCE_DIR}/tests/bench/round/library.c)
target_include_directories(vornel_round_library PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_round_library PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(vornel_round_library vornel_shared)
add_executable(vornel_round_floor ${CMAKE_SOURCE_DIR}/tests/bench/round/floor.c)
# The native round: the same host program with the core and the Linux backend linked in (its
# exports found in the program itself) and the snapshot marked empty, so every export takes
# its native source.
add_executable(vornel_round_native ${CMAKE_SOURCE_DIR}/tests/bench/round/library.c
               ${CMAKE_SOURCE_DIR}/tests/bench/round/empty_snapshot.cpp)
target_include_directories(vornel_round_native PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_round_native PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vornel_linux_core>" ${CMAKE_DL_LIBS})
set_target_properties(vornel_round_native PROPERTIES ENABLE_EXPORTS ON)
# The disk series: the core with the Linux backend over fixture trees of disks.
add_executable(vornel_disk_scale ${CMAKE_SOURCE_DIR}/tests/bench/round/disk_scale.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/wmi_reset_snapshot.cpp)
target_link_libraries(vornel_disk_scale PRIVATE vornel_linux_core)
