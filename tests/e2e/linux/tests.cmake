# Linux end to end: a host program loads the real libvornel.so by path and checks what it
# answers against what it reads from the machine itself; the exported names are checked on
# the library file; and runs in namespaces of their own set a host name or a firmware date.
add_executable(vornel_linux_host ${CMAKE_SOURCE_DIR}/tests/e2e/linux/vornel_host.c)
target_include_directories(vornel_linux_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_linux_host PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(vornel_linux_host vornel_shared)

set(VORNEL_E2E_LINUX ${CMAKE_SOURCE_DIR}/tests/e2e/linux)
add_test(NAME e2e_linux_host COMMAND vornel_linux_host $<TARGET_FILE:vornel_shared>)
# The same bytes from every export whatever locale the host has set (Turkish case rules).
add_test(NAME e2e_linux_locales
  COMMAND sh ${VORNEL_E2E_LINUX}/run_under_locales.sh $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>)
set_tests_properties(e2e_linux_locales PROPERTIES SKIP_RETURN_CODE 77)
# The vornel program loads the library by full path only, or not at all.
add_test(NAME e2e_linux_cli_full_path_only
  COMMAND sh ${VORNEL_E2E_LINUX}/run_cli_without_own_path.sh $<TARGET_FILE:vornel_cli>)
set_tests_properties(e2e_linux_cli_full_path_only PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME e2e_linux_exports COMMAND sh ${VORNEL_E2E_LINUX}/check_exports.sh $<TARGET_FILE:vornel_shared>)

add_test(NAME e2e_linux_host_name
  COMMAND sh ${VORNEL_E2E_LINUX}/run_in_namespace.sh hostname abcdefghijklmnopqrst.example.org ABCDEFGHIJKLMNO
          $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>)
add_test(NAME e2e_linux_short_host_name
  COMMAND sh ${VORNEL_E2E_LINUX}/run_in_namespace.sh hostname web-3.a.b WEB-3
          $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>)
add_test(NAME e2e_linux_bios_date
  COMMAND sh ${VORNEL_E2E_LINUX}/run_in_namespace.sh bios-date 03/14/2019
          $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>)
add_test(NAME e2e_linux_bios_date_last_century
  COMMAND sh ${VORNEL_E2E_LINUX}/run_in_namespace.sh bios-date 12/30/1999
          $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>)
set_tests_properties(e2e_linux_host_name e2e_linux_short_host_name e2e_linux_bios_date
  e2e_linux_bios_date_last_century PROPERTIES SKIP_RETURN_CODE 77)

# A FIFO over the processor list, which the C library would open blocking: nothing waits.
add_test(NAME e2e_linux_fifo_sources
  COMMAND sh ${VORNEL_E2E_LINUX}/run_fifo_sources.sh $<TARGET_FILE:vornel_linux_host> $<TARGET_FILE:vornel_shared>)
set_tests_properties(e2e_linux_fifo_sources PROPERTIES SKIP_RETURN_CODE 77)

# The file system's own answers on its mount point (root only: a loop-mounted image).
add_test(NAME e2e_linux_live_volumes
  COMMAND sh ${VORNEL_E2E_LINUX}/run_live_volumes.sh $<TARGET_FILE:vornel_linux_backend_tests>)
set_tests_properties(e2e_linux_live_volumes PROPERTIES SKIP_RETURN_CODE 77)

# The disk serial and the BIOS serial on this machine, as root and as nobody.
add_executable(vornel_disk_host ${CMAKE_SOURCE_DIR}/tests/e2e/linux/disk_host.c)
target_link_libraries(vornel_disk_host PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(vornel_disk_host vornel_shared)
add_test(NAME e2e_linux_disk_serial
  COMMAND sh ${VORNEL_E2E_LINUX}/run_disk_serial.sh $<TARGET_FILE:vornel_shared> $<TARGET_FILE:vornel_disk_host>
          $<TARGET_FILE:vornel_linux_backend_tests>)
