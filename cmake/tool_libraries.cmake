# The header-only libraries the administration tool is built with: CLI11 for
# its command line and nlohmann/json for the JSON it reads and writes, both
# the Debian packages (libcli11-dev, nlohmann-json3-dev). The Linux build
# takes their CMake packages. The Windows build is cross-compiled and finds
# nothing of the host's by itself; it takes the same headers from the host's
# include folder, through a folder of links that holds those two libraries
# only, so that no other host header can reach the cross-compiler.
add_library(zx_tool_libraries INTERFACE)
if(ZX_WINDOWS)
  set(ZX_HOST_INCLUDE_DIR /usr/include CACHE PATH "The host's include folder holding CLI/ and nlohmann/")
  set(zx_tool_headers ${CMAKE_BINARY_DIR}/tool-headers)
  file(MAKE_DIRECTORY ${zx_tool_headers})
  foreach(library_header CLI/CLI.hpp nlohmann/json.hpp)
    if(NOT EXISTS ${ZX_HOST_INCLUDE_DIR}/${library_header})
      message(FATAL_ERROR "${ZX_HOST_INCLUDE_DIR}/${library_header} is missing: install libcli11-dev and "
                          "nlohmann-json3-dev (scripts/install-deps.sh)")
    endif()
    get_filename_component(library_folder ${library_header} DIRECTORY)
    file(CREATE_LINK ${ZX_HOST_INCLUDE_DIR}/${library_folder} ${zx_tool_headers}/${library_folder} SYMBOLIC)
  endforeach()
  target_include_directories(zx_tool_libraries SYSTEM INTERFACE ${zx_tool_headers})
else()
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json 3.10 CONFIG REQUIRED)
  target_link_libraries(zx_tool_libraries INTERFACE CLI11::CLI11 nlohmann_json::nlohmann_json)
endif()
