# Companion library and host configuration end to end under Wine (Windows build only).
set(PLUGIN_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PLUGIN_WINE_OUT ${CMAKE_BINARY_DIR}/wine-plugin)
set(PLUGIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-plugin)

# Test companions, each Ostrevi.dll in a directory of its own, its answer fixed at build time.
function(plugin_wine_companion variant)
  add_library(plugin_wine_companion_${variant} SHARED ${PLUGIN_WINE_DIR}/companion.cpp)
  target_compile_definitions(plugin_wine_companion_${variant} PRIVATE ${ARGN})
  set_target_properties(plugin_wine_companion_${variant} PROPERTIES OUTPUT_NAME Ostrevi PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${PLUGIN_WINE_OUT}/${variant}
    ARCHIVE_OUTPUT_DIRECTORY ${PLUGIN_WINE_OUT}/${variant}/import)
endfunction()
plugin_wine_companion(library VORNEL_COMPANION_FIELD_1="x" VORNEL_COMPANION_FIELD_2="y"
  VORNEL_COMPANION_FIELD_3="MAC-BESIDE-LIBRARY" VORNEL_COMPANION_FIELD_4="DISK-BESIDE-LIBRARY" VORNEL_COMPANION_FIELD_5="z")
plugin_wine_companion(host VORNEL_COMPANION_FIELD_1="x" VORNEL_COMPANION_FIELD_2="y"
  VORNEL_COMPANION_FIELD_3="MAC-BESIDE-HOST" VORNEL_COMPANION_FIELD_4="DISK-BESIDE-HOST" VORNEL_COMPANION_FIELD_5="z")
plugin_wine_companion(planted VORNEL_COMPANION_FIELD_1="x" VORNEL_COMPANION_FIELD_2="y"
  VORNEL_COMPANION_FIELD_3="MAC-PLANTED" VORNEL_COMPANION_FIELD_4="DISK-PLANTED" VORNEL_COMPANION_FIELD_5="z")
plugin_wine_companion(long VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b"
  VORNEL_COMPANION_FIELD_3="MAC-LONG" VORNEL_COMPANION_FIELD_5="e" VORNEL_COMPANION_LONG)
plugin_wine_companion(six VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b"
  VORNEL_COMPANION_FIELD_3="MAC-SIX" VORNEL_COMPANION_FIELD_4="DISK-SIX" VORNEL_COMPANION_FIELD_5="e"
  VORNEL_COMPANION_SIXTH="f")
plugin_wine_companion(wide VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b" VORNEL_COMPANION_FIELD_5="e"
  VORNEL_COMPANION_WIDE=1300)
plugin_wine_companion(slow VORNEL_COMPANION_FIELD_1="a" VORNEL_COMPANION_FIELD_2="b"
  VORNEL_COMPANION_FIELD_3="MAC-SLOW" VORNEL_COMPANION_FIELD_4="DISK-SLOW" VORNEL_COMPANION_FIELD_5="e"
  VORNEL_COMPANION_SLOW=10)

add_executable(plugin_wine_host ${PLUGIN_WINE_DIR}/plugin_host.cpp)
set_target_properties(plugin_wine_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PLUGIN_WINE_OUT})

add_test(NAME e2e_wine_plugin
  COMMAND bash ${PLUGIN_WINE_DIR}/run_plugin_tests.sh ${PLUGIN_WINE_PREFIX} $<TARGET_FILE:vornel_dll>
    $<TARGET_FILE:plugin_wine_host> $<TARGET_FILE:plugin_wine_companion_library>
    $<TARGET_FILE:plugin_wine_companion_host> $<TARGET_FILE:plugin_wine_companion_planted>
    $<TARGET_FILE:plugin_wine_companion_long> $<TARGET_FILE:plugin_wine_companion_six>
    $<TARGET_FILE:plugin_wine_companion_wide> $<TARGET_FILE:plugin_wine_companion_slow>)
set_tests_properties(e2e_wine_plugin PROPERTIES RESOURCE_LOCK wineprefix-plugin)

# Host programs carrying a VORNEL_INI resource. The configuration reader is not exported:
# they link the core and the Windows backend statically.
set(PLUGIN_WINE_TEXTS crlf lf large utf16)
set(PLUGIN_WINE_CONFIG_OUT ${PLUGIN_WINE_OUT}/config)
set(PLUGIN_WINE_CONFIG_FILES)
foreach(text ${PLUGIN_WINE_TEXTS})
  list(APPEND PLUGIN_WINE_CONFIG_FILES ${PLUGIN_WINE_CONFIG_OUT}/${text}.ini ${PLUGIN_WINE_CONFIG_OUT}/${text}.rc)
endforeach()
add_custom_command(OUTPUT ${PLUGIN_WINE_CONFIG_FILES}
  COMMAND bash ${PLUGIN_WINE_DIR}/make_config_texts.sh ${PLUGIN_WINE_CONFIG_OUT}
  DEPENDS ${PLUGIN_WINE_DIR}/make_config_texts.sh
  COMMENT "Writing the embedded configuration texts"
  VERBATIM)

add_executable(plugin_wine_host_config_none ${CMAKE_SOURCE_DIR}/tests/e2e/common/host_config_host.cpp)
target_link_libraries(plugin_wine_host_config_none PRIVATE vornel_win32_core)
set_target_properties(plugin_wine_host_config_none PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PLUGIN_WINE_OUT})
set(PLUGIN_WINE_CONFIG_HOSTS $<TARGET_FILE:plugin_wine_host_config_none>)
foreach(text ${PLUGIN_WINE_TEXTS})
  set(resource ${PLUGIN_WINE_CONFIG_OUT}/${text}_res.obj)
  add_custom_command(OUTPUT ${resource}
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${PLUGIN_WINE_CONFIG_OUT}/${text}.rc -o ${resource}
    DEPENDS ${PLUGIN_WINE_CONFIG_OUT}/${text}.rc ${PLUGIN_WINE_CONFIG_OUT}/${text}.ini
    VERBATIM)
  set_source_files_properties(${resource} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  add_executable(plugin_wine_host_config_${text} ${CMAKE_SOURCE_DIR}/tests/e2e/common/host_config_host.cpp ${resource})
  target_link_libraries(plugin_wine_host_config_${text} PRIVATE vornel_win32_core)
  set_target_properties(plugin_wine_host_config_${text} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PLUGIN_WINE_OUT})
  list(APPEND PLUGIN_WINE_CONFIG_HOSTS $<TARGET_FILE:plugin_wine_host_config_${text}>)
endforeach()

add_test(NAME e2e_wine_host_config
  COMMAND bash ${PLUGIN_WINE_DIR}/run_host_config_tests.sh ${PLUGIN_WINE_PREFIX} ${PLUGIN_WINE_CONFIG_HOSTS})
set_tests_properties(e2e_wine_host_config PROPERTIES RESOURCE_LOCK wineprefix-plugin)
