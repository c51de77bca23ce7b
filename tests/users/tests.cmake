# The users tests run the administration tool as a process.
add_dependencies(zx_test_users zexedbase_tool)
target_compile_definitions(zx_test_users PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
if(ZX_WINDOWS)
  # Under Wine the tool's machine is the prefix's registry, shared by every
  # test program that runs the tool on it.
  set_tests_properties(users PROPERTIES RESOURCE_LOCK zexedbase_tool_machine)
endif()
if(NOT ZX_WINDOWS)
  # The writers of the lists killed at their n-th sync (tests/support/kill_at_sync).
  add_dependencies(zx_test_users zx_kill_at_sync)
  target_compile_definitions(zx_test_users PRIVATE ZX_KILL_AT_SYNC_LIBRARY="$<TARGET_FILE:zx_kill_at_sync>")
endif()
