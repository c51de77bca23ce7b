/*
 * Keeps a Windows-style status for the file operations and translates errno values into it.
 * Callers pass a failed call's errno and path to ErrorFor, then record the result with SetError
 * for LastError to return.
 */
#include "platform/posix/file_status.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace zx::platform::files {
namespace {

// Each thread has its own status, so failures on one do not disturb another.
thread_local DWORD lastError = ERROR_SUCCESS;

std::string ParentOf(const std::string& native) {
  const std::size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

}  // namespace

DWORD LastError() { return lastError; }

// True only for ERROR_SUCCESS, so a failing function can record and return false in one statement.
bool SetError(DWORD error) {
  lastError = error;
  return error == ERROR_SUCCESS;
}

bool IsFolder(const std::string& native) {
  struct stat info{};
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

constexpr DWORD kErrorFilenameTooLong = 206;

DWORD ErrorFor(int error, const std::string& native) {
  switch (error) {
    case ENOENT:
      // For a missing "/a/b", the answer depends on whether "/a" is a folder.
      return IsFolder(ParentOf(native)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return kErrorFilenameTooLong;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:  // EACCES, EPERM, EROFS, EISDIR and the rest
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace zx::platform::files
