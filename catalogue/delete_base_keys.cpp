// Deleting a removed base's registry keys: its commit mark first, so that
// from then on no catalogue lists it, then its key with everything below it
// (on the Linux store in one transaction).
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

LONG DeleteBaseMark(RegistryKey& baseKey) {
  RegistryKey directions(baseKey.Registry());
  if (!directions.Open(baseKey.Handle(), layout::kDirections, KEY_ALL_ACCESS))
    return directions.LastError() == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : directions.LastError();
  const LONG deleted = baseKey.Registry().DeleteValue(directions.Handle(), layout::kBasePath);
  return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

HRESULT DeleteBaseKeys(platform::Registry& registry, const BaseRecord& record) {
  RegistryKey baseKey(registry);
  const HRESULT opened = OpenRegisteredBase(record, baseKey);
  if (FAILED(opened)) return opened;
  const LONG unmarked = DeleteBaseMark(baseKey);
  if (unmarked != ERROR_SUCCESS) return FromWin32(unmarked);
  if (baseKey.DeleteKey(true)) return S_OK;
  const LONG failure = baseKey.LastError();
  // What is left is listed again with its mark, when the registry lets it
  // be written: a base that stays is a whole one. Otherwise it stays
  // unlisted, for check to report, with its folder untouched.
  if (!record.basePath.empty()) {
    RegistryKey directions(registry);
    if (directions.Open(BaseRoot(record), record.regKey, KEY_ALL_ACCESS))
      directions.WriteString(layout::kBasePath, record.basePath);
  }
  return FromWin32(failure);
}

}  // namespace zx::catalogue
