# Native Linux build: the shipped libvornel.so, the simulated-machine runner, the vornel
# program and every test layer that runs natively.
find_package(Threads REQUIRED)

file(GLOB VORNEL_LINUX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/linux/policy/*.cpp)
file(GLOB VORNEL_SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sim/*.cpp)

add_library(vornel_platform_linux OBJECT ${VORNEL_LINUX_SOURCES})
target_include_directories(vornel_platform_linux PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)

add_library(vornel_platform_sim OBJECT ${VORNEL_SIM_SOURCES})
target_include_directories(vornel_platform_sim PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)

# The five second names resolve to the same entry points as their main names.
set(VORNEL_ALIAS_LINK_OPTIONS)
foreach(fact GetVornel GetHDDInfo GetMACInfo GetCPUSerial GetLocalIP)
  list(APPEND VORNEL_ALIAS_LINK_OPTIONS "-Wl,--defsym=DLL_VN_C_${fact}=DLL_VN_${fact}")
endforeach()

# libvornel.so: the core over the Linux backend, exporting the eighteen names only.
add_library(vornel_shared SHARED $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_linux>
                          $<TARGET_OBJECTS:vornel_current>)
set_target_properties(vornel_shared PROPERTIES OUTPUT_NAME vornel
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/api/exports.map)
target_link_options(vornel_shared PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/api/exports.map
  -Wl,--no-undefined ${VORNEL_ALIAS_LINK_OPTIONS})
# The C++ runtime and libgcc are linked in (hidden behind the version script), as in the DLL:
# a C host then loads no libstdc++ for it, which is most of what loading the library cost.
# The sanitizer builds keep the shared runtime their own run-time libraries expect.
if(NOT VORNEL_SANITIZE AND NOT VORNEL_TSAN)
  target_link_options(vornel_shared PRIVATE -static-libstdc++ -static-libgcc)
endif()
# libvornel.so -> libvornel.so.MAJOR -> libvornel.so.VERSION, from the project's version.
set_target_properties(vornel_shared PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
target_link_libraries(vornel_shared PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)

# The core over the simulated machine, for vornel-sim, unit tests and benchmarks. Never shipped.
add_library(vornel_sim_core STATIC $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_sim>
                            $<TARGET_OBJECTS:vornel_current>)
target_include_directories(vornel_sim_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vornel_sim_core PUBLIC Threads::Threads)
target_link_options(vornel_sim_core INTERFACE ${VORNEL_ALIAS_LINK_OPTIONS})

# Hooks only test programs link (the snapshot reset between simulated machines): never part of
# a shipped library.
add_library(vornel_test_hooks STATIC ${CMAKE_SOURCE_DIR}/tests/support/wmi_reset_snapshot.cpp)
target_link_libraries(vornel_test_hooks PUBLIC vornel_sim_core)

# The core over the Linux backend as a static library, for tests that drive the backend itself.
add_library(vornel_linux_core STATIC $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_linux>
                              $<TARGET_OBJECTS:vornel_current>)
target_include_directories(vornel_linux_core PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vornel_linux_core PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)

# The same two with the recording layer in place of vornel_current, for the programs that
# explain and capture: vornel-sim over the simulated machine, vornel over this machine.
add_library(vornel_sim_recorded STATIC $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_sim>
                                       $<TARGET_OBJECTS:vornel_recording>)
target_include_directories(vornel_sim_recorded PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src
                                                      ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vornel_sim_recorded PUBLIC Threads::Threads)
target_link_options(vornel_sim_recorded INTERFACE ${VORNEL_ALIAS_LINK_OPTIONS})
add_library(vornel_linux_recorded STATIC $<TARGET_OBJECTS:vornel_core> $<TARGET_OBJECTS:vornel_platform_linux>
                                         $<TARGET_OBJECTS:vornel_recording>)
target_include_directories(vornel_linux_recorded PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src
                                                        ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vornel_linux_recorded PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)
target_link_options(vornel_linux_recorded INTERFACE ${VORNEL_ALIAS_LINK_OPTIONS})

file(GLOB VORNEL_SIM_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/vornel-sim/*.cpp)
add_executable(vornel-sim ${VORNEL_SIM_TOOL_SOURCES} ${CMAKE_SOURCE_DIR}/tools/vornel/random_key_posix.cpp ${VORNEL_INSPECT_SOURCES})
target_link_libraries(vornel-sim PRIVATE vornel_sim_recorded)
target_compile_definitions(vornel-sim PRIVATE VORNEL_PROGRAM_VERSION="${PROJECT_VERSION}")
set_target_properties(vornel-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The vornel program: its table loads libvornel.so; explain and capture run the core linked in
# here behind the recording layer.
add_executable(vornel_cli ${VORNEL_PROGRAM_SOURCES} ${CMAKE_SOURCE_DIR}/tools/vornel/library_loader_posix.cpp
                          ${CMAKE_SOURCE_DIR}/tools/vornel/random_key_posix.cpp
                          ${CMAKE_SOURCE_DIR}/tools/vornel/facts_command_posix.cpp ${VORNEL_INSPECT_SOURCES})
target_compile_definitions(vornel_cli PRIVATE VORNEL_PROGRAM_VERSION="${PROJECT_VERSION}")
set_target_properties(vornel_cli PROPERTIES OUTPUT_NAME vornel RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(vornel_cli PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(vornel_cli PRIVATE vornel_linux_recorded ${CMAKE_DL_LIBS})
add_dependencies(vornel_cli vornel_shared)
# The program too, so the packages need nothing beyond the C library.
if(NOT VORNEL_SANITIZE AND NOT VORNEL_TSAN)
  target_link_options(vornel_cli PRIVATE -static-libstdc++ -static-libgcc)
endif()

if(VORNEL_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/tests.cmake)
endif()
if(VORNEL_BENCHMARKS)
  include(${CMAKE_SOURCE_DIR}/tests/bench/bench.cmake)
endif()
if(VORNEL_FUZZERS)
  include(${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz.cmake)
endif()
