# Scenario tests: each case file under cases/ runs vornel-sim on its machines and checks the
# lines it prints; one ctest test a case file, and one for the runner itself.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(VORNEL_SCENARIO_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run_scenarios.py)
add_test(NAME scenario.runner_self_test
         COMMAND ${Python3_EXECUTABLE} ${VORNEL_SCENARIO_RUNNER} --sim $<TARGET_FILE:vornel-sim> --self-test)

file(GLOB VORNEL_SCENARIO_CASES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cases/*.case)
foreach(case ${VORNEL_SCENARIO_CASES})
  get_filename_component(stem ${case} NAME_WE)
  add_test(NAME scenario.${stem}
           COMMAND ${Python3_EXECUTABLE} ${VORNEL_SCENARIO_RUNNER} --sim $<TARGET_FILE:vornel-sim> ${case})
endforeach()
