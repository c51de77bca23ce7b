# The module's entry points are run from the component's own module, loaded
# as a client loads it.
add_dependencies(zx_test_boundary zexedbase)
target_compile_definitions(zx_test_boundary PRIVATE ZX_COMPONENT_FILE="$<TARGET_FILE:zexedbase>")
