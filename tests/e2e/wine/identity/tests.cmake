# The hardware summary, the hardware triple and the machine code of VornelDll.dll under Wine,
# against Wine's own WMI, drive and adapter answers as an independent host reads them.
set(IDENTITY_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(identity_wine_host ${IDENTITY_WINE_DIR}/identity_host.cpp)
target_include_directories(identity_wine_host PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(identity_wine_host PRIVATE vornel_wine_check ole32 oleaut32 wbemuuid uuid iphlpapi advapi32)
set_target_properties(identity_wine_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-identity)

add_test(NAME e2e_wine_identity
  COMMAND bash ${IDENTITY_WINE_DIR}/run_identity_wine_tests.sh ${CMAKE_BINARY_DIR}/wineprefix-identity
    $<TARGET_FILE:vornel_dll> $<TARGET_FILE:identity_wine_host>)
set_tests_properties(e2e_wine_identity PROPERTIES TIMEOUT 300 RESOURCE_LOCK wineprefix-identity)
