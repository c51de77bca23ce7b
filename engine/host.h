// What the engine needs of the process it is loaded into: the registry for
// its registration, the file system's names for Windows paths, its own
// path, and where it keeps its call journal.
#pragma once

#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace zx::engine::host {

// The registry to register in; null when the host offers none.
platform::Registry* Registry();
// The name the operating system uses for a Windows path in the system code
// page (the engine's calls take their paths in it).
std::filesystem::path NativePath(const std::string& windowsPath);
// This module's own file, as a Windows path.
std::string ModulePath();
// The file named by the environment variable ZXENGINE_JOURNAL (a native
// path), or empty: every call the engine receives is appended there.
std::string JournalPath();

}  // namespace zx::engine::host
