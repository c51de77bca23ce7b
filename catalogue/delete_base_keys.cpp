// Deleting a removed base's registry keys: the direction keys first, so that
// a process killed on the way leaves the base listed with its folder and
// fewer directions, then the base key with what is left below it.
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/removing.h"
#include "catalogue/write_status.h"

namespace zx::catalogue {

std::string BaseKeyPath(const std::string& regKey) {
  // Only the last part is taken out: a base key whose own name holds the
  // text must not turn into a path to another key (the bases key itself).
  const std::string suffix = std::string("\\") + layout::kDirections;
  if (regKey.size() >= suffix.size() && regKey.compare(regKey.size() - suffix.size(), suffix.size(), suffix) == 0)
    return regKey.substr(0, regKey.size() - suffix.size());
  return regKey;
}

LONG DeleteDirectionKeys(RegistryKey& directionsKey) {
  for (;;) {
    DWORD index = 0;
    std::string subkey;
    if (!directionsKey.NextSubkey(index, subkey))
      return directionsKey.LastError() == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : directionsKey.LastError();
    if (!directionsKey.DeleteSubKey(subkey, true)) return directionsKey.LastError();
  }
}

HRESULT DeleteBaseKeys(platform::Registry& registry, const BaseRecord& record) {
  RegistryKey baseKey(registry);
  const HRESULT opened = OpenRegisteredBase(record, baseKey);
  if (FAILED(opened)) return opened;
  {
    RegistryKey directions(registry);
    if (directions.Open(baseKey.Handle(), layout::kDirections, KEY_ALL_ACCESS)) {
      const LONG failure = DeleteDirectionKeys(directions);
      if (failure != ERROR_SUCCESS) return FromWin32(failure);
    } else if (directions.LastError() != ERROR_FILE_NOT_FOUND) {
      return FromWin32(directions.LastError());
    }
  }
  if (!baseKey.DeleteKey(true)) return FromWin32(baseKey.LastError());
  return S_OK;
}

}  // namespace zx::catalogue
