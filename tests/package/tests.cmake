# The Linux packages end to end: install, the CMake package and pkg-config file, the example
# hosts against the installed tree, the Debian package. Not in the sanitizer builds, whose
# library needs their run-time libraries in every host.
if(NOT VORNEL_SANITIZE AND NOT VORNEL_TSAN)
  add_test(NAME package_linux
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/run_package_tests.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
            ${CMAKE_BINARY_DIR}/package-test)
  set_tests_properties(package_linux PROPERTIES TIMEOUT 300)
endif()
