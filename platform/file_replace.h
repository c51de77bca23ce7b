// Putting a finished file in the place of another, for tools that write a
// new file beside an old one and must never leave the old one half replaced.
#pragma once

#include <string>

namespace zx::platform {

// Flushes the file at fromPath to disk and renames it to toPath, replacing a
// file there, so that a crash leaves either the old file or the whole new
// one. Paths are the operating system's own. False when it could not be done.
bool ReplaceWithFile(const std::string& fromPath, const std::string& toPath);

// Whether the standard error stream is a terminal (for progress bars).
bool StandardErrorIsTerminal();

}  // namespace zx::platform
