# The command lines of vornel and vornel-sim as the tools they sit beside behave: --help,
# --version, named option errors, write errors, -o -, vornel get; and the JSON output against
# its schema (docs/vornel-json.schema.json), on this machine and on simulated ones.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(VORNEL_CLI_TESTS ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME cli.conventions
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_CLI_TESTS}/cli_check.py --vornel $<TARGET_FILE:vornel_cli>
          --sim $<TARGET_FILE:vornel-sim> --version ${PROJECT_VERSION} --schema ${CMAKE_SOURCE_DIR}/docs/vornel-json.schema.json
          --machines ${VORNEL_CLI_TESTS}/machines ${CMAKE_SOURCE_DIR}/tests/fault/machines)

find_package(GTest REQUIRED)
add_executable(vornel_json_text_tests ${VORNEL_CLI_TESTS}/json_text_test.cpp ${CMAKE_SOURCE_DIR}/tools/inspect/json_report.cpp
                                      ${CMAKE_SOURCE_DIR}/tools/inspect/facts.cpp)
target_include_directories(vornel_json_text_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vornel_json_text_tests PRIVATE vornel_sim_core GTest::gtest GTest::gtest_main)
add_test(NAME cli.json_text COMMAND vornel_json_text_tests)
