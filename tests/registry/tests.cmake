# On Linux the store's tree deletion is run in a child killed at each durable
# write, through the preloaded library of the safety tests.
if(NOT ZX_WINDOWS)
  add_dependencies(zx_test_registry zx_kill_at_sync)
  target_compile_definitions(zx_test_registry PRIVATE ZX_KILL_AT_SYNC_LIBRARY="$<TARGET_FILE:zx_kill_at_sync>")
endif()
