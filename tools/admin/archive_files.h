// What the archive commands (save, load, inspect, backup, restore) share:
// the component's form of a path given on the command line, and the words
// for a status met reading or writing a compound file.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com.h"

namespace zx::tool {

// What a failing status means, in words, with its number.
std::string Explain(HRESULT status);

// The component takes Windows paths; a POSIX path is reached through Z:.
std::string ComponentPath(const std::filesystem::path& path);

inline const OLECHAR* Ole(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

}  // namespace zx::tool
