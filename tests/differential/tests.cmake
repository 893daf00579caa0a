# Differential tests: the library's own implementations against independent ones on random
# inputs. The regular-expression engine is compared with PCRE2 and the C library's regexec.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)

file(GLOB VORNEL_DIFFERENTIAL_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/differential/*_test.cpp)
add_executable(vornel_differential_tests ${VORNEL_DIFFERENTIAL_TEST_SOURCES})
target_link_libraries(vornel_differential_tests PRIVATE vornel_sim_core GTest::gtest GTest::gtest_main
  PkgConfig::PCRE2)
add_test(NAME differential COMMAND vornel_differential_tests)
