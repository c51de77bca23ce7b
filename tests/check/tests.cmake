# The check tests run the administration tool as processes on a machine made
# dirty through the registry file reader and the file layer; on Linux also
# killed at each durable write, through the preloaded library of the safety
# tests.
add_dependencies(zx_test_check zexedbase_tool)
target_compile_definitions(zx_test_check PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
if(NOT ZX_WINDOWS)
  add_dependencies(zx_test_check zx_kill_at_sync)
  target_compile_definitions(zx_test_check PRIVATE ZX_KILL_AT_SYNC_LIBRARY="$<TARGET_FILE:zx_kill_at_sync>")
endif()
if(ZX_WINDOWS)
  # Under Wine the tool's machine is the prefix's registry, which other test
  # programs' tool runs change too.
  set_tests_properties(check PROPERTIES RESOURCE_LOCK zexedbase_tool_machine)
endif()
