/*
 * Makes a path absolute and gives it as UTF-16, turning "/srv/a.zxb" into "Z:\srv\a.zxb" and
 * leaving "C:\a.zxb" unchanged on Windows.
 */
#include "tools/admin/storage_path.h"

#include <filesystem>

namespace zx::tool {

std::u16string StoragePath(const std::string& path) {
  namespace fs = std::filesystem;
  std::string text = HostPathText(fs::absolute(HostPath(path)));
  if (!text.empty() && text[0] == '/') {
    std::string windows = "Z:";
    for (const char c : text) windows += c == '/' ? '\\' : c;
    text = windows;
  }
  return HostPath(text).u16string();
}

}  // namespace zx::tool
