# Tests of the Linux backend itself: the core over the real Linux backend (never the simulated
# machine), run over fixture trees of /sys, /proc and /dev/disk and over files made here: ELF
# programs with and without the configuration section (added by objcopy exactly as a host
# adds it) and a companion library.
set(VORNEL_LINUX_FIXTURES ${CMAKE_SOURCE_DIR}/tests/fixtures/linux)
set(VORNEL_LINUX_TEST_FILES ${CMAKE_BINARY_DIR}/linux-test-files)
set(VORNEL_INI_FIXTURE ${VORNEL_LINUX_FIXTURES}/elf/vornel.ini)
set(VORNEL_ADD_INI_SECTION --add-section .vornel_ini=${VORNEL_INI_FIXTURE} --set-section-flags .vornel_ini=noload,readonly)

add_executable(linux_elf_host ${VORNEL_LINUX_FIXTURES}/elf/host.c)
set_target_properties(linux_elf_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORNEL_LINUX_TEST_FILES})

add_library(linux_test_companion SHARED ${VORNEL_LINUX_FIXTURES}/elf/companion.c)
set_target_properties(linux_test_companion PROPERTIES OUTPUT_NAME Ostrevi
  LIBRARY_OUTPUT_DIRECTORY ${VORNEL_LINUX_TEST_FILES}/companion)

set(VORNEL_LINUX_ELF_FILES ${VORNEL_LINUX_TEST_FILES}/host64_ini)
add_custom_command(OUTPUT ${VORNEL_LINUX_TEST_FILES}/host64_ini
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:linux_elf_host> ${VORNEL_LINUX_TEST_FILES}/host64_ini
  COMMAND ${CMAKE_OBJCOPY} ${VORNEL_ADD_INI_SECTION} ${VORNEL_LINUX_TEST_FILES}/host64_ini ${VORNEL_LINUX_TEST_FILES}/host64_ini
  DEPENDS linux_elf_host ${VORNEL_INI_FIXTURE}
  COMMENT "Adding .vornel_ini to a copy of the test host")

# A 32-bit program needs no 32-bit C library when it has no runtime at all.
include(CheckCSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-m32 -ffreestanding -fno-pic -nostdlib -static")
check_c_source_compiles("void _start(void) { for (;;) {} }" VORNEL_CAN_BUILD_ELF32)
unset(CMAKE_REQUIRED_FLAGS)
if(VORNEL_CAN_BUILD_ELF32)
  list(APPEND VORNEL_LINUX_ELF_FILES ${VORNEL_LINUX_TEST_FILES}/host32_ini)
  add_custom_command(OUTPUT ${VORNEL_LINUX_TEST_FILES}/host32_ini
    COMMAND ${CMAKE_C_COMPILER} -m32 -ffreestanding -fno-pic -nostdlib -static
            -o ${VORNEL_LINUX_TEST_FILES}/host32_ini ${VORNEL_LINUX_FIXTURES}/elf/start32.c
    COMMAND ${CMAKE_OBJCOPY} ${VORNEL_ADD_INI_SECTION} ${VORNEL_LINUX_TEST_FILES}/host32_ini ${VORNEL_LINUX_TEST_FILES}/host32_ini
    DEPENDS ${VORNEL_LINUX_FIXTURES}/elf/start32.c ${VORNEL_INI_FIXTURE}
    COMMENT "Building a 32-bit ELF program with .vornel_ini")
endif()
add_custom_target(linux_test_files DEPENDS ${VORNEL_LINUX_ELF_FILES})

file(GLOB VORNEL_LINUX_BACKEND_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/linux_*_test.cpp)
add_executable(vornel_linux_backend_tests ${VORNEL_LINUX_BACKEND_TEST_SOURCES})
target_include_directories(vornel_linux_backend_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit/linux)
target_link_libraries(vornel_linux_backend_tests PRIVATE vornel_linux_core GTest::gtest GTest::gtest_main)
target_compile_definitions(vornel_linux_backend_tests PRIVATE
  VORNEL_LINUX_FIXTURES="${VORNEL_LINUX_FIXTURES}"
  VORNEL_LINUX_TEST_FILES="${VORNEL_LINUX_TEST_FILES}"
  VORNEL_INI_FIXTURE="${VORNEL_INI_FIXTURE}"
  VORNEL_HAVE_ELF32=$<BOOL:${VORNEL_CAN_BUILD_ELF32}>)
add_dependencies(vornel_linux_backend_tests linux_test_files linux_test_companion linux_elf_host)
add_test(NAME linux_backend COMMAND vornel_linux_backend_tests)
