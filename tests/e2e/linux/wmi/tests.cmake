# WMI on Linux: the provider over fixture file trees, libvornel.so end to end, and the
# concurrency test of the snapshot under ThreadSanitizer.
set(WMI_LINUX_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

# The provider's objects from a fixture /sys, /proc and /run/udev.
add_executable(wmi_linux_provider_tests ${WMI_LINUX_E2E_DIR}/wmi_provider_fixture_test.cpp)
target_link_libraries(wmi_linux_provider_tests PRIVATE vornel_linux_core GTest::gtest GTest::gtest_main)
add_test(NAME wmi_linux_provider COMMAND wmi_linux_provider_tests)

# libvornel.so loaded by path, its answers against the test's own reading of the sources.
add_executable(wmi_linux_e2e_tests ${WMI_LINUX_E2E_DIR}/wmi_linux_e2e_test.cpp)
target_compile_definitions(wmi_linux_e2e_tests PRIVATE VORNEL_SHARED_LIBRARY="$<TARGET_FILE:vornel_shared>")
target_link_libraries(wmi_linux_e2e_tests PRIVATE GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(wmi_linux_e2e_tests vornel_shared)
add_test(NAME e2e_linux_wmi COMMAND bash ${WMI_LINUX_E2E_DIR}/run_wmi_linux_e2e.sh $<TARGET_FILE:wmi_linux_e2e_tests>)

# Many threads at the first requests of a process (the stress test of the unit suite). In a
# build configured with -DVORNEL_TSAN=ON, ThreadSanitizer fails the run on any race.
add_test(NAME wmi_concurrency COMMAND vornel_unit_tests --gtest_filter=WmiStressTest.*)
set_tests_properties(wmi_concurrency PROPERTIES LABELS tsan
  ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 second_deadlock_stack=1")
