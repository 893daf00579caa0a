# libFuzzer targets: one executable per tests/fuzz/fuzz_*.cpp, built with clang and
# -fsanitize=fuzzer,address,undefined against the core over the simulated machine (fuzz_linux_*:
# over the Linux backend, whose readers they feed).
# `ninja fuzzers` builds them all (the shipped library is not built this way).
file(GLOB VORNEL_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
add_custom_target(fuzzers)
foreach(source ${VORNEL_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(name MATCHES "^fuzz_linux_")
    target_link_libraries(${name} PRIVATE vornel_linux_core)  # readers of the Linux backend
  else()
    target_link_libraries(${name} PRIVATE vornel_test_hooks)
  endif()
  add_dependencies(fuzzers ${name})
endforeach()
