# The direction tests load the reference engine through activation; its
# registration is shared with the other programs that change it.
add_dependencies(zx_test_directions zxengine)
target_compile_definitions(zx_test_directions PRIVATE ZX_ENGINE_FILE="$<TARGET_FILE:zxengine>")
set_tests_properties(directions PROPERTIES RESOURCE_LOCK zxengine_registration)
# The move between the roots is also run by the administration tool, as a
# user who may not write the machine's registry store.
add_dependencies(zx_test_directions zexedbase_tool)
target_compile_definitions(zx_test_directions PRIVATE ZX_TOOL_PATH="$<TARGET_FILE:zexedbase_tool>")
if(ZX_WINDOWS)
  # Under Wine the tool's machine is the prefix's registry, which other test
  # programs' tool runs change too.
  set_tests_properties(directions PROPERTIES RESOURCE_LOCK "zxengine_registration;zexedbase_tool_machine")
endif()
