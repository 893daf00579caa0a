# Scenario cases of the WMI snapshot: vornel-sim with --trace over machines of this folder.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
file(GLOB VORNEL_WMI_SCENARIO_CASES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.case)
foreach(case ${VORNEL_WMI_SCENARIO_CASES})
  get_filename_component(stem ${case} NAME_WE)
  add_test(NAME scenario.wmi.${stem}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scenario/run_scenarios.py
                   --sim $<TARGET_FILE:vornel-sim> ${case})
endforeach()
