# What `cmake --install` puts below the prefix.
#
# Linux: the component (libzexedbase.so.0, with the development link
# libzexedbase.so), the client headers, a CMake package (find_package
# (zexedbase), target zexedbase::zexedbase), the administration tool and the
# reference engine module. Windows: the two in-process servers (to register
# with regsvr32) and the tool.
include(GNUInstallDirs)

if(ZX_WINDOWS)
  # In-process servers, registered by their path; nothing links them.
  install(TARGETS zexedbase zxengine RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/zexedbase
                                     LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zexedbase)
  install(TARGETS zexedbase_tool zexedbase_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  return()
endif()

include(CMakePackageConfigHelpers)

set(zx_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/zexedbase)
set(zx_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zexedbase)

target_include_directories(zexedbase INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
                                               $<INSTALL_INTERFACE:${zx_include_dir}>)
target_compile_features(zexedbase INTERFACE cxx_std_20)

install(TARGETS zexedbase EXPORT zexedbaseTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zexedbase_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tool's man page, made from its own --help by help2man, and its bash
# completion, which reads the commands and options from the tool itself.
if(ZX_TOOL_MAN_PAGE)
  install(FILES ${ZX_TOOL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/tools/admin/zexedbase.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zexedbase)
# A module to register (zexedbase register-server), not a library to link.
install(TARGETS zxengine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zexedbase)

# The client headers: component/zexedbase.h and what it includes, in the
# tree's own layout. The client interface the module exports
# (component/module/zexedbase.map) is what these declare.
set(zx_public_headers
    component/zexedbase.h
    objects/interfaces.h
    platform/activation.h
    platform/bstr.h
    platform/com.h
    platform/com_ptr.h
    platform/platform_root.h
    platform/strings.h
    platform/variant.h
    platform/posix/connection_point_decls.h
    platform/posix/storage.h
    platform/posix/win_types.h)
foreach(header IN LISTS zx_public_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION ${zx_include_dir}/${folder})
endforeach()

install(EXPORT zexedbaseTargets NAMESPACE zexedbase:: DESTINATION ${zx_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zexedbaseConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/zexedbaseConfig.cmake INSTALL_DESTINATION ${zx_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zexedbaseConfigVersion.cmake
                                 VERSION ${zexedbase_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zexedbaseConfig.cmake ${CMAKE_BINARY_DIR}/zexedbaseConfigVersion.cmake
        DESTINATION ${zx_package_dir})
