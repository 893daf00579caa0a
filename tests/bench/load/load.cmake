# The load benchmark: dlopen of libvornel.so plus its first answer, against an empty C library,
# each in fresh processes.
add_library(vornel_bench_empty SHARED ${CMAKE_SOURCE_DIR}/tests/bench/load/empty_library.c)
set_target_properties(vornel_bench_empty PROPERTIES C_VISIBILITY_PRESET default)
add_executable(vornel_load_bench ${CMAKE_SOURCE_DIR}/tests/bench/load/load_bench.c)
target_compile_definitions(vornel_load_bench PRIVATE VORNEL_SHARED_LIBRARY="$<TARGET_FILE_DIR:vornel_shared>/libvornel.so"
  VORNEL_EMPTY_LIBRARY="$<TARGET_FILE:vornel_bench_empty>")
target_link_libraries(vornel_load_bench PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(vornel_load_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(vornel_load_bench vornel_shared vornel_bench_empty)
