# What `cmake --install` puts below the prefix on Linux: the component
# (libzexedbase.so), the administration tool, the reference engine module and
# a CMake package, so that a program finds the component with
# find_package(zexedbase) and links zexedbase::zexedbase.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(zx_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/zexedbase)
set(zx_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zexedbase)

target_include_directories(zexedbase INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
                                               $<INSTALL_INTERFACE:${zx_include_dir}>)
target_compile_features(zexedbase INTERFACE cxx_std_20)

install(TARGETS zexedbase EXPORT zexedbaseTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zexedbase_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A module to register (zexedbase register-server), not a library to link.
install(TARGETS zxengine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zexedbase)

# The public header and every header of ours it includes, as the compiler
# finds them, in the tree's own layout.
install(CODE "set(ZX_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
              set(ZX_CXX_COMPILER \"${CMAKE_CXX_COMPILER}\")
              set(ZX_PUBLIC_HEADER component/zexedbase.h)
              set(ZX_INCLUDE_DESTINATION \"${zx_include_dir}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_headers.cmake)

install(EXPORT zexedbaseTargets NAMESPACE zexedbase:: DESTINATION ${zx_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zexedbaseConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/zexedbaseConfig.cmake INSTALL_DESTINATION ${zx_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zexedbaseConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zexedbaseConfig.cmake ${CMAKE_BINARY_DIR}/zexedbaseConfigVersion.cmake
        DESTINATION ${zx_package_dir})
