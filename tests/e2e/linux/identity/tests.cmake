# The hardware summary, the hardware triple and the machine code of libvornel.so end to end:
# on the machine as it is, then (as root) in a private mount namespace with a firmware serial
# and a disk serial of the test's own.
set(VORNEL_IDENTITY_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(vornel_identity_e2e_tests ${VORNEL_IDENTITY_E2E_DIR}/identity_e2e_test.cpp)
target_include_directories(vornel_identity_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(vornel_identity_e2e_tests PRIVATE
  VORNEL_SHARED_LIBRARY="$<TARGET_FILE:vornel_shared>" VORNEL_PROGRAM="$<TARGET_FILE:vornel_cli>")
target_link_libraries(vornel_identity_e2e_tests PRIVATE GTest::gtest OpenSSL::Crypto ${CMAKE_DL_LIBS})
add_dependencies(vornel_identity_e2e_tests vornel_shared vornel_cli)
add_test(NAME e2e_linux_identity
  COMMAND bash ${VORNEL_IDENTITY_E2E_DIR}/run_identity_e2e.sh $<TARGET_FILE:vornel_identity_e2e_tests>)

# Root and uid 65534 with and without the firmware-facts file, in a private mount namespace
# with DMI values of the test's own (as root; skipped otherwise).
add_test(NAME e2e_linux_firmware_facts
  COMMAND sh ${VORNEL_IDENTITY_E2E_DIR}/run_facts_e2e.sh $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>
          $<TARGET_FILE:vornel_cli>)
set_tests_properties(e2e_linux_firmware_facts PROPERTIES SKIP_RETURN_CODE 77)
