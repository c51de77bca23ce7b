/*
 * Makes a path absolute and moves one that starts with a slash to drive Z:, so /data/a.zxb becomes
 * Z:\data\a.zxb.
 */
#include "tools/admin/storage_path.h"

#include <filesystem>

namespace zx::tool {

std::u16string StoragePath(const std::string& path) {
  namespace fs = std::filesystem;
  std::string text = fs::absolute(fs::path(path)).string();
  if (!text.empty() && text[0] == '/') {
    std::string windows = "Z:";
    for (const char c : text) windows += c == '/' ? '\\' : c;
    text = windows;
  }
  return fs::path(text).u16string();
}

}  // namespace zx::tool
