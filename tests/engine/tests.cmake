# The engine tests load the reference engine through activation. On Windows
# its registration is machine-wide in the build tree's prefix, shared with the
# other programs that register or unregister it: they run one at a time.
add_dependencies(zx_test_engine zxengine)
target_compile_definitions(zx_test_engine PRIVATE ZX_ENGINE_FILE="$<TARGET_FILE:zxengine>")
set_tests_properties(engine PROPERTIES RESOURCE_LOCK zxengine_registration)
if(ZX_WINDOWS)
  # regsvr32 itself, as a process (each Wine call wrapped in a timeout).
  add_test(NAME engine_regsvr32
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/regsvr32_check.sh ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh
                   ${CMAKE_BINARY_DIR}/wineprefix $<TARGET_FILE:zxengine> ${ZX_WINDOWS_BITS})
  set_tests_properties(engine_regsvr32 PROPERTIES PASS_REGULAR_EXPRESSION "passed")
  set_tests_properties(engine_regsvr32 PROPERTIES FIXTURES_REQUIRED wine FIXTURES_SETUP engine_registered
                                                  RESOURCE_LOCK zxengine_registration)
  set_tests_properties(engine PROPERTIES FIXTURES_REQUIRED "wine;engine_registered")
endif()
