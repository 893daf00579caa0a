# The identity stability matrix: which answers change for each event, computed on the simulated
# machine and, as root, on Linux in namespaces of the test's own, and compared with the README.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(VORNEL_MATRIX_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME matrix.simulated
  COMMAND ${Python3_EXECUTABLE} ${VORNEL_MATRIX_DIR}/stability_matrix.py --readme ${CMAKE_SOURCE_DIR}/README.md
          --sim $<TARGET_FILE:vornel-sim> --diff-with $<TARGET_FILE:vornel_cli>)
# Namespaces, a DMI tree of its own and a second user need root; others skip.
add_test(NAME matrix.linux
  COMMAND sh -c "[ \"$(id -u)\" = 0 ] && unshare -m true 2>/dev/null || { echo 'not root: skipped'; exit 77; }; exec \"$@\"" sh
          ${Python3_EXECUTABLE} ${VORNEL_MATRIX_DIR}/stability_matrix.py --readme ${CMAKE_SOURCE_DIR}/README.md
          --linux-host $<TARGET_FILE:vornel_linux_host> --library $<TARGET_FILE:vornel_shared>
          --vornel $<TARGET_FILE:vornel_cli>)
set_tests_properties(matrix.linux PROPERTIES SKIP_RETURN_CODE 77)
