# Fault sweeps on the simulated machine: every platform operation of every export made to
# fail in turn (sweep.py), one ctest test a machine file of tests/fault/machines.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

file(GLOB VORNEL_FAULT_MACHINES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/machines/*.json)
foreach(machine ${VORNEL_FAULT_MACHINES})
  get_filename_component(stem ${machine} NAME_WE)
  add_test(NAME fault.sweep.${stem}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sweep.py --sim $<TARGET_FILE:vornel-sim> --jobs 2 ${machine})
endforeach()

# Allocation failure as a fault: a test program whose allocator fails the K-th allocation an
# export makes, for every K (allocation_sweep.cpp), over the same machine files.
add_executable(vornel_allocation_sweep ${CMAKE_CURRENT_LIST_DIR}/allocation_sweep.cpp
               ${CMAKE_SOURCE_DIR}/tools/vornel-sim/calls.cpp)
target_include_directories(vornel_allocation_sweep PRIVATE ${CMAKE_SOURCE_DIR}/tools/vornel-sim)
target_link_libraries(vornel_allocation_sweep PRIVATE vornel_test_hooks)
# The composite exports, which make the most allocations, in a test of their own.
set(VORNEL_ALLOCATION_SWEEP_CALLS GetHDDInfo GetMACInfo GetCPUSerial GetLocalIP GetBIOSSerial
    GetMACAddressNetBios GetBiosDate GetCpuBrand GetComputerName GetGUID)
set(VORNEL_ALLOCATION_SWEEP_COMPOSITES GetVornel GetMachineCode GetHardware)
foreach(machine ${VORNEL_FAULT_MACHINES})
  get_filename_component(stem ${machine} NAME_WE)
  add_test(NAME fault.allocations.${stem} COMMAND vornel_allocation_sweep ${machine} ${VORNEL_ALLOCATION_SWEEP_CALLS})
  add_test(NAME fault.allocations.${stem}.composites
           COMMAND vornel_allocation_sweep ${machine} ${VORNEL_ALLOCATION_SWEEP_COMPOSITES})
endforeach()
