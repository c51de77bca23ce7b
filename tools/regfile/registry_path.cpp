#include "tools/regfile/registry_path.h"

namespace zx::regfile {
namespace {

// Longest key name the ANSI calls hand out, with room for its NUL (a name
// in UTF-8 may take three bytes per character).
constexpr DWORD kKeyNameBuffer = 1024;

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

LONG DeleteKeyTree(platform::Registry& registry, HKEY parent, const std::string& name) {
  HKEY opened = nullptr;
  LONG status = registry.OpenKey(parent, name.c_str(), 0, KEY_ALL_ACCESS, &opened);
  if (status != ERROR_SUCCESS) return status;
  OwnedKey key(registry, opened, true);
  // The key's own deletion refuses a key with subkeys: empty it first. Each
  // pass deletes the first subkey, so the enumeration restarts at index 0.
  std::vector<char> child(kKeyNameBuffer);
  for (;;) {
    DWORD length = kKeyNameBuffer;
    status = registry.EnumKey(key.Get(), 0, child.data(), &length);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    status = DeleteKeyTree(registry, key.Get(), std::string(child.data(), length));
    if (status != ERROR_SUCCESS) return status;
  }
  key.Reset();
  return registry.DeleteKey(parent, name.c_str());
}

}  // namespace zx::regfile
