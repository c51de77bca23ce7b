# The edit tests also run the administration tool as a process.
add_dependencies(zx_test_edit zexedbase_tool)
target_compile_definitions(zx_test_edit PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
if(ZX_WINDOWS)
  # Under Wine the tool's machine is the prefix's registry, shared by every
  # test program that runs the tool on it.
  set_tests_properties(edit PROPERTIES RESOURCE_LOCK zexedbase_tool_machine)
endif()
# The tool's JSON is read back with the library it is written with.
target_link_libraries(zx_test_edit PRIVATE zx_tool_libraries)
