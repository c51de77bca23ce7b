# Run by `cmake --install`: copies ZX_PUBLIC_HEADER and every header below
# ZX_SOURCE_DIR that it includes, directly or not, to ZX_INCLUDE_DESTINATION
# below the prefix, keeping their folders. The compiler lists them (-MM), so
# the set follows the includes as they change.
execute_process(
  COMMAND "${ZX_CXX_COMPILER}" -x c++ -std=c++20 -I "${ZX_SOURCE_DIR}" -MM -MT headers "${ZX_PUBLIC_HEADER}"
  WORKING_DIRECTORY "${ZX_SOURCE_DIR}"
  OUTPUT_VARIABLE dependencies
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the headers of ${ZX_PUBLIC_HEADER} failed (${status})")
endif()
string(REPLACE "\\\n" " " dependencies "${dependencies}")
string(REGEX REPLACE "^headers:" "" dependencies "${dependencies}")
separate_arguments(headers UNIX_COMMAND "${dependencies}")

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZX_INCLUDE_DESTINATION}")
foreach(header IN LISTS headers)
  get_filename_component(path "${header}" ABSOLUTE BASE_DIR "${ZX_SOURCE_DIR}")
  file(RELATIVE_PATH relative "${ZX_SOURCE_DIR}" "${path}")
  if(relative MATCHES "^\\.\\./")
    continue()  # not ours
  endif()
  get_filename_component(folder "${relative}" DIRECTORY)
  file(INSTALL "${path}" DESTINATION "${destination}/${folder}")
endforeach()
