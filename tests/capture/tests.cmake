# Capture and replay, and explain: captures of this machine and of simulated machines replayed
# in vornel-sim, masked captures, the explanation of a simulated machine's facts, and the
# recording layer's absence from the shipped library.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(VORNEL_CAPTURE_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME capture.native_replay
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_CAPTURE_DIR}/replay_check.py native --vornel $<TARGET_FILE:vornel_cli>
          --sim $<TARGET_FILE:vornel-sim> --work ${CMAKE_BINARY_DIR}/capture-native)

file(GLOB VORNEL_CAPTURE_MACHINES CONFIGURE_DEPENDS ${VORNEL_CAPTURE_DIR}/machines/*.json)
foreach(machine ${VORNEL_CAPTURE_MACHINES} ${CMAKE_SOURCE_DIR}/tests/scenario/machines/workstation.json)
  get_filename_component(stem ${machine} NAME_WE)
  add_test(NAME capture.sim_round_trip.${stem}
    COMMAND ${Python3_EXECUTABLE} ${VORNEL_CAPTURE_DIR}/replay_check.py sim --sim $<TARGET_FILE:vornel-sim>
            --machine ${machine} --work ${CMAKE_BINARY_DIR}/capture-sim)
endforeach()

add_test(NAME capture.private_files
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_CAPTURE_DIR}/private_files_check.py --vornel $<TARGET_FILE:vornel_cli>
          --sim $<TARGET_FILE:vornel-sim> --machine ${VORNEL_CAPTURE_DIR}/machines/rich_workstation.json
          --work ${CMAKE_BINARY_DIR}/capture-private-files)

add_test(NAME capture.diff
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_CAPTURE_DIR}/diff_check.py --vornel $<TARGET_FILE:vornel_cli>
          --sim $<TARGET_FILE:vornel-sim> --machines ${VORNEL_CAPTURE_DIR}/machines --work ${CMAKE_BINARY_DIR}/capture-diff)

add_test(NAME capture.explain
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_CAPTURE_DIR}/explain_check.py --sim $<TARGET_FILE:vornel-sim>
          --machines ${VORNEL_CAPTURE_DIR}/machines)

# The recording folds repeated operations: capture and explain of a machine whose drive
# identification polls the IDE ports for ever stay small.
add_test(NAME capture.recording_stays_small
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_CAPTURE_DIR}/memory_check.py --sim $<TARGET_FILE:vornel-sim>
          --machine ${VORNEL_CAPTURE_DIR}/memory/ninex_without_ide_ports.json)

add_test(NAME capture.no_recording_in_library
  COMMAND sh -c "nm -C \"$1\" >/dev/null && ! nm -C \"$1\" | grep -E 'recording|Recorded|inspect::'" sh
          $<TARGET_FILE:vornel_shared>)

# The masking rules on their own.
find_package(GTest REQUIRED)
add_executable(vornel_mask_tests ${VORNEL_CAPTURE_DIR}/mask_test.cpp ${CMAKE_SOURCE_DIR}/tools/inspect/mask.cpp
                                 ${CMAKE_SOURCE_DIR}/tools/inspect/mask_machine.cpp)
target_include_directories(vornel_mask_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vornel_mask_tests PRIVATE vornel_sim_core GTest::gtest GTest::gtest_main)
add_test(NAME capture.mask_rules COMMAND vornel_mask_tests)

# The recording log's folding on its own.
add_executable(vornel_recording_log_tests ${VORNEL_CAPTURE_DIR}/recording_log_test.cpp
                                          ${CMAKE_SOURCE_DIR}/src/platform/recording/log.cpp)
target_include_directories(vornel_recording_log_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vornel_recording_log_tests PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
add_test(NAME capture.recording_log COMMAND vornel_recording_log_tests)

# vornel diff's reader and comparison on their own.
add_executable(vornel_diff_tests ${VORNEL_CAPTURE_DIR}/diff_test.cpp ${CMAKE_SOURCE_DIR}/tools/inspect/diff.cpp
                                 ${CMAKE_SOURCE_DIR}/tools/inspect/diff_json.cpp ${CMAKE_SOURCE_DIR}/tools/inspect/diff_sources.cpp
                                 ${CMAKE_SOURCE_DIR}/tools/inspect/json_report.cpp ${CMAKE_SOURCE_DIR}/tools/inspect/facts.cpp)
target_include_directories(vornel_diff_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vornel_diff_tests PRIVATE vornel_sim_core GTest::gtest GTest::gtest_main)
add_test(NAME capture.diff_rules COMMAND vornel_diff_tests)
