# Scenario cases of the disk serial and the BIOS serial: vornel-sim with --trace over machines of this folder.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
file(GLOB VORNEL_DISK_SCENARIO_CASES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.case)
foreach(case ${VORNEL_DISK_SCENARIO_CASES})
  get_filename_component(stem ${case} NAME_WE)
  add_test(NAME scenario.disk.${stem}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scenario/run_scenarios.py
                   --sim $<TARGET_FILE:vornel-sim> ${case})
endforeach()
