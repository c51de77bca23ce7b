# The peer interop tests drive the administration tool's cfb commands.
if(TARGET zexedbase_tool)
  add_dependencies(zx_test_compound zexedbase_tool)
endif()
