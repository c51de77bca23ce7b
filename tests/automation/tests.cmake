# The automation surface against the built module: registration, class
# objects, late binding and clients that create the catalogue by ProgID.
# Registration is machine-wide in the Windows build's prefix (and changes
# what every client there finds), so these programs run one at a time.
add_dependencies(zx_test_automation zexedbase)
target_compile_definitions(zx_test_automation PRIVATE ZX_COMPONENT_FILE="$<TARGET_FILE:zexedbase>")
set_tests_properties(automation PROPERTIES RESOURCE_LOCK zexedbase_registration)
if(NOT ZX_WINDOWS)
  # The C++ demo as a user runs it: the sample machine, the component
  # registered in its root by the tool, the demo creating it by ProgID.
  add_test(NAME automation_demo
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/demo_check.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:zexedbase_tool>
                   $<TARGET_FILE:zexedbase> $<TARGET_FILE:zexedbase_demo>)
  set_tests_properties(automation_demo PROPERTIES PASS_REGULAR_EXPRESSION "demo: passed")
endif()
