# The real Linux backend under load: resource balance over many calls of each export, a soak
# round robin over all of them, and many threads at once. Short runs here; the long runs are
# the commands in the README ("Load and soak").
add_executable(vornel_load_host ${CMAKE_CURRENT_LIST_DIR}/load_host.cpp)
target_include_directories(vornel_load_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_load_host PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_dependencies(vornel_load_host vornel_shared)

set(VORNEL_LOAD_RUN sh ${CMAKE_CURRENT_LIST_DIR}/run_load.sh $<TARGET_FILE:vornel_load_host> $<TARGET_FILE:vornel_shared>)
add_test(NAME load.linux.threads COMMAND ${VORNEL_LOAD_RUN} threads 32 20)
set_tests_properties(load.linux.threads PROPERTIES SKIP_RETURN_CODE 77)
if(VORNEL_TSAN)
  # The threads again, the library built under ThreadSanitizer: the tsan step of the CI.
  set_tests_properties(load.linux.threads PROPERTIES LABELS tsan)
elseif(NOT VORNEL_SANITIZE)
  # Memory figures mean something only with the ordinary allocator (a sanitizer keeps freed
  # memory in quarantine and maps its own).
  add_test(NAME load.linux.balance COMMAND ${VORNEL_LOAD_RUN} balance 2000)
  add_test(NAME load.linux.soak COMMAND ${VORNEL_LOAD_RUN} soak 30000)
  set_tests_properties(load.linux.balance load.linux.soak PROPERTIES SKIP_RETURN_CODE 77)
endif()
