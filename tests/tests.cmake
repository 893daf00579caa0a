# Native test layers: unit tests, scenario tests through vornel-sim, Linux end to end.
find_package(GTest REQUIRED)
find_package(OpenSSL REQUIRED)

file(GLOB VORNEL_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
list(FILTER VORNEL_UNIT_TEST_SOURCES EXCLUDE REGEX "/linux_[^/]*_test\\.cpp$")  # Linux backend: tests/unit/linux/tests.cmake
add_executable(vornel_unit_tests ${VORNEL_UNIT_TEST_SOURCES})
target_link_libraries(vornel_unit_tests PRIVATE vornel_test_hooks GTest::gtest GTest::gtest_main OpenSSL::Crypto)
add_test(NAME unit COMMAND vornel_unit_tests)

# Every tests/<layer>/.../tests.cmake adds its own layer.
file(GLOB_RECURSE VORNEL_EXTRA_TEST_CMAKE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/tests.cmake)
list(FILTER VORNEL_EXTRA_TEST_CMAKE EXCLUDE REGEX "/tests/e2e/wine/")
foreach(extra ${VORNEL_EXTRA_TEST_CMAKE})
  include(${extra})
endforeach()

add_test(NAME core_includes_no_os_header COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_core_includes.sh)
