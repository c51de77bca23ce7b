# The storage tests also run the administration tool as a process.
add_dependencies(zx_test_storage zexedbase_tool)
target_compile_definitions(zx_test_storage PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
if(ZX_WINDOWS)
  # Under Wine the tool's machine is the prefix's registry, which other test
  # programs' tool runs change too.
  set_tests_properties(storage PROPERTIES RESOURCE_LOCK zexedbase_tool_machine)
endif()
if(NOT ZX_WINDOWS)
  # The tool killed at its n-th sync (tests/support/kill_at_sync).
  add_dependencies(zx_test_storage zx_kill_at_sync)
  target_compile_definitions(zx_test_storage PRIVATE ZX_KILL_AT_SYNC_LIBRARY="$<TARGET_FILE:zx_kill_at_sync>")
endif()
