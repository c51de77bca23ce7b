// The compound files the component opens itself (the archives it saves and
// loads, the users lists), by their Windows paths: our compound-file engine
// on both builds, so that they are written as fast and survive a crash as
// well everywhere. A storage that a client hands in is the client's own and
// is used through its own interfaces.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform {

// As StgCreateDocfile and StgOpenStorage (no priority storage, no exclusion
// list), with the same modes and statuses.
HRESULT CreateCompoundFile(const std::string& path, DWORD mode, IStorage** out);
// A new file that is of use only whole, as an archive being saved: it
// changes on disk only at Commit and when the root is released (a process
// killed before leaves it empty), and its directory and tables are written
// once, not at every element released.
HRESULT CreateWholeCompoundFile(const std::string& path, DWORD mode, IStorage** out);
HRESULT OpenCompoundFile(const std::string& path, DWORD mode, IStorage** out);

}  // namespace zx::platform
