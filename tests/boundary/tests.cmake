# The module's entry points are run from the component's own module, loaded
# as a client loads it.
add_dependencies(zx_test_boundary zexedbase)
target_compile_definitions(zx_test_boundary PRIVATE ZX_COMPONENT_FILE="$<TARGET_FILE:zexedbase>")
# The failing allocator replaces the program's operator new and delete: it
# is a unit of its own, apart from the code that allocates.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/failing_allocator.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
