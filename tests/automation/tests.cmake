# The automation surface against the built module: registration, class
# objects, late binding and clients that create the catalogue by ProgID.
# Registration is machine-wide in the Windows build's prefix (and changes
# what every client there finds), so these programs run one at a time.
add_dependencies(zx_test_automation zexedbase)
target_compile_definitions(zx_test_automation PRIVATE ZX_COMPONENT_FILE="$<TARGET_FILE:zexedbase>")
set_tests_properties(automation PROPERTIES RESOURCE_LOCK zexedbase_registration)
