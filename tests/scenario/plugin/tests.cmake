# Scenario cases of the companion library: one ctest test a case file, run through vornel-sim.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
file(GLOB PLUGIN_SCENARIO_CASES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.case)
foreach(case ${PLUGIN_SCENARIO_CASES})
  get_filename_component(stem ${case} NAME_WE)
  add_test(NAME scenario.plugin.${stem}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scenario/run_scenarios.py
                   --sim $<TARGET_FILE:vornel-sim> ${case})
endforeach()
