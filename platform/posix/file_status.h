// The Win32 status of the Linux build's file calls: one per thread, like
// GetLastError, and the status that stands for an errno.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform::files {

DWORD LastError();
// Records the status; true when it is ERROR_SUCCESS.
bool SetError(DWORD error);

// The Win32 status for the errno of a failed call on the native path (a
// missing file is told from a missing folder by looking at its parent).
DWORD ErrorFor(int error, const std::string& native);

bool IsFolder(const std::string& native);

}  // namespace zx::platform::files
