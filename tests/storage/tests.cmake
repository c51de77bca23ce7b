# The storage tests also run the administration tool as a process.
add_dependencies(zx_test_storage zexedbase_tool)
target_compile_definitions(zx_test_storage PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
