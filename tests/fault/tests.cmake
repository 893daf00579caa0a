# Fault sweeps on the simulated machine: every platform operation of every export made to
# fail in turn (sweep.py), one ctest test a machine file of tests/fault/machines.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

file(GLOB VORNEL_FAULT_MACHINES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/machines/*.json)
foreach(machine ${VORNEL_FAULT_MACHINES})
  get_filename_component(stem ${machine} NAME_WE)
  add_test(NAME fault.sweep.${stem}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweep.py --sim $<TARGET_FILE:vornel-sim> --jobs 2 ${machine})
endforeach()
