#include "tools/regfile/registry_path.h"

namespace zx::regfile {
namespace {

LONG Walk(platform::Registry& registry, HKEY root, const std::vector<std::string>& path, bool create, REGSAM access,
          OwnedKey* key) {
  OwnedKey current(registry, root, false);
  for (const std::string& name : path) {
    HKEY next = nullptr;
    const LONG status = create ? registry.CreateKey(current.Get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                    access, nullptr, &next, nullptr)
                               : registry.OpenKey(current.Get(), name.c_str(), 0, access, &next);
    if (status != ERROR_SUCCESS) return status;
    current = OwnedKey(registry, next, true);
  }
  *key = std::move(current);
  return ERROR_SUCCESS;
}

}  // namespace

LONG OpenKeyPath(platform::Registry& registry, HKEY root, const std::vector<std::string>& path, REGSAM access,
                 OwnedKey* key) {
  return Walk(registry, root, path, false, access, key);
}

LONG CreateKeyPath(platform::Registry& registry, HKEY root, const std::vector<std::string>& path, OwnedKey* key) {
  return Walk(registry, root, path, true, KEY_ALL_ACCESS, key);
}

}  // namespace zx::regfile
