// The path of a compound file named on the command line, in the form the
// structured-storage functions take: Windows paths as they are, a POSIX
// path through drive Z:.
#pragma once

#include <filesystem>
#include <string>

namespace zx::tool {

std::u16string StoragePath(const std::string& path);

// A path of the tool's UTF-8 text for the standard library's file calls,
// and back: a narrow path would be taken in the ANSI code page on Windows.
inline std::filesystem::path HostPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string HostPathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace zx::tool
