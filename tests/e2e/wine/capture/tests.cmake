# Capture under Wine (Windows build only): vornel.exe captures the prefix's machine, and the
# native vornel-sim replays the capture to the answers VornelDll.dll gave; a masked capture
# replays to answers of the same shape. The native build's vornel-sim is found beside this
# build (build/linux next to build/win32) or named with VORNEL_NATIVE_SIM.
set(VORNEL_NATIVE_SIM ${CMAKE_BINARY_DIR}/../linux/vornel-sim CACHE FILEPATH "vornel-sim of a native build")
add_test(NAME e2e_wine_capture
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_capture_wine_tests.sh ${CMAKE_BINARY_DIR}/wineprefix-capture
          $<TARGET_FILE:vornel_cli> $<TARGET_FILE:vornel_dll> ${VORNEL_NATIVE_SIM}
          ${CMAKE_SOURCE_DIR}/tests/capture/replay_check.py)
set_tests_properties(e2e_wine_capture PROPERTIES TIMEOUT 300 RESOURCE_LOCK wineprefix-capture SKIP_RETURN_CODE 77)

# The recording layer and what explain and capture make of it are in the program only.
add_test(NAME wine_dll_no_recording
  COMMAND sh -c "${CMAKE_NM} -C \"$1\" >/dev/null && ! ${CMAKE_NM} -C \"$1\" | grep -E 'recording|Recorded|inspect::'" sh
          $<TARGET_FILE:vornel_dll>)
