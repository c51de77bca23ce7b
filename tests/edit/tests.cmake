# The edit tests also run the administration tool as a process.
add_dependencies(zx_test_edit zexedbase_tool)
target_compile_definitions(zx_test_edit PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
