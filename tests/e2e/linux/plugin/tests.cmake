# Companion library and host configuration end to end on Linux.
set(PLUGIN_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

# Test companions, each libOstrevi.so in a directory of its own, its answer fixed at build time.
function(plugin_e2e_companion variant)
  add_library(plugin_e2e_companion_${variant} SHARED ${PLUGIN_E2E_DIR}/companion.cpp)
  target_compile_definitions(plugin_e2e_companion_${variant} PRIVATE ${ARGN})
  set_target_properties(plugin_e2e_companion_${variant} PROPERTIES OUTPUT_NAME Ostrevi
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e-plugin/${variant})
endfunction()
plugin_e2e_companion(library VORNEL_COMPANION_FIELD_1="x" VORNEL_COMPANION_FIELD_2="y"
  VORNEL_COMPANION_FIELD_3="MAC-BESIDE-LIBRARY" VORNEL_COMPANION_FIELD_4="DISK-BESIDE-LIBRARY" VORNEL_COMPANION_FIELD_5="z")
plugin_e2e_companion(host VORNEL_COMPANION_FIELD_1="x" VORNEL_COMPANION_FIELD_2="y"
  VORNEL_COMPANION_FIELD_3="MAC-BESIDE-HOST" VORNEL_COMPANION_FIELD_4="DISK-BESIDE-HOST" VORNEL_COMPANION_FIELD_5="z")
plugin_e2e_companion(planted VORNEL_COMPANION_FIELD_1="x" VORNEL_COMPANION_FIELD_2="y"
  VORNEL_COMPANION_FIELD_3="MAC-PLANTED" VORNEL_COMPANION_FIELD_4="DISK-PLANTED" VORNEL_COMPANION_FIELD_5="z")
plugin_e2e_companion(long VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b"
  VORNEL_COMPANION_FIELD_3="MAC-LONG" VORNEL_COMPANION_FIELD_5="e" VORNEL_COMPANION_LONG)
plugin_e2e_companion(six VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b"
  VORNEL_COMPANION_FIELD_3="MAC-SIX" VORNEL_COMPANION_FIELD_4="DISK-SIX" VORNEL_COMPANION_FIELD_5="e"
  VORNEL_COMPANION_SIXTH="f")
plugin_e2e_companion(wide VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b" VORNEL_COMPANION_FIELD_5="e"
  VORNEL_COMPANION_WIDE=1300)
plugin_e2e_companion(slow VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b"
  VORNEL_COMPANION_FIELD_3="MAC-SLOW" VORNEL_COMPANION_FIELD_4="DISK-SLOW" VORNEL_COMPANION_FIELD_5="e"
  VORNEL_COMPANION_SLOW=10)

add_executable(plugin_e2e_host ${PLUGIN_E2E_DIR}/plugin_host.cpp)
target_include_directories(plugin_e2e_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(plugin_e2e_host PRIVATE ${CMAKE_DL_LIBS})

add_test(NAME e2e_linux_plugin
  COMMAND bash ${PLUGIN_E2E_DIR}/run_plugin_tests.sh $<TARGET_FILE:vornel_shared> $<TARGET_FILE:plugin_e2e_host>
    $<TARGET_FILE:plugin_e2e_companion_library> $<TARGET_FILE:plugin_e2e_companion_host>
    $<TARGET_FILE:plugin_e2e_companion_planted> $<TARGET_FILE:plugin_e2e_companion_long>
    $<TARGET_FILE:plugin_e2e_companion_six> $<TARGET_FILE:plugin_e2e_companion_wide>
    $<TARGET_FILE:plugin_e2e_companion_slow> $<TARGET_FILE:vornel_cli>)

# The configuration reader is not exported: this host links the core statically.
add_executable(plugin_e2e_host_config ${CMAKE_SOURCE_DIR}/tests/e2e/common/host_config_host.cpp)
target_link_libraries(plugin_e2e_host_config PRIVATE vornel_linux_core)

add_test(NAME e2e_linux_host_config
  COMMAND bash ${PLUGIN_E2E_DIR}/run_host_config_tests.sh $<TARGET_FILE:plugin_e2e_host_config> ${CMAKE_OBJCOPY})
