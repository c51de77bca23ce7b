// Registry files: importing one into a registry and exporting a key into one.
// This is what the administration tool, the tests and the sample set-up use.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/registry.h"
#include "tools/regfile/reg_error.h"

namespace zx::regfile {

// Reads the whole file, checks it and only then applies it: a malformed file
// changes nothing and its error names the line. A registry call that fails
// while applying stops the import (what was applied before stays).
bool ImportRegBytes(platform::Registry& registry, std::string_view bytes, RegError* error);
bool ImportRegFile(platform::Registry& registry, platform::FileSystem& files, const std::string& path,
                   RegError* error);
// With the build's own registry and file system.
bool ImportRegFile(const std::string& path, RegError* error);

// Writes the key and its subtree as the editor's version 5.00 file: UTF-16LE
// with a byte-order mark and CRLF line ends.
bool ExportRegBytes(platform::Registry& registry, std::string_view keyName, std::string* bytes, RegError* error);
bool ExportRegFile(platform::Registry& registry, platform::FileSystem& files, std::string_view keyName,
                   const std::string& path, RegError* error);
bool ExportRegFile(std::string_view keyName, const std::string& path, RegError* error);

}  // namespace zx::regfile
