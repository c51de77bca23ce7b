// Deleting a removed base's registry keys.
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/removing.h"

namespace zx::catalogue {

std::string BaseKeyPath(const std::string& regKey) {
  // Only the last part is taken out: a base key whose own name holds the
  // text must not turn into a path to another key (the bases key itself).
  const std::string suffix = std::string("\\") + layout::kDirections;
  if (regKey.size() >= suffix.size() && regKey.compare(regKey.size() - suffix.size(), suffix.size(), suffix) == 0)
    return regKey.substr(0, regKey.size() - suffix.size());
  return regKey;
}

void DeleteDirectionKeys(platform::Registry& registry, const std::string& keyPath, std::int32_t isPublic) {
  RegistryKey key(registry);
  if (!key.Open(isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS)) return;
  for (;;) {
    DWORD index = 0;
    std::string subkey;
    if (!key.NextSubkey(index, subkey)) break;
    if (!key.DeleteSubKey(subkey, false)) break;  // a key with subkeys of its own stays, and ends the loop
  }
}

void DeleteBaseKeys(platform::Registry& registry, const BaseRecord& record) {
  DeleteDirectionKeys(registry, record.regKey, record.isPublic);
  RegistryKey baseKey(registry);
  if (baseKey.Open(record.isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, BaseKeyPath(record.regKey),
                   KEY_ALL_ACCESS))
    baseKey.DeleteKey(true);
}

}  // namespace zx::catalogue
