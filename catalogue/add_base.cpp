// Creating a new, empty base: unique name, new identifier, folder, registry
// entries, record. The folder is made before the base is registered, so a
// registered base always has one; a failure takes back what was made.
#include <vector>

#include "catalogue/creating.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "platform/strings.h"

namespace zx::catalogue {
namespace {

// The names of the bases registered now under both roots, as other programs
// may have added them since this catalogue was loaded. Read under the bases
// lock, so that no other program adds one meanwhile.
std::vector<std::string> RegisteredNames(const Catalogue& catalogue) {
  std::vector<std::string> names;
  for (const bool isPublic : {true, false}) {
    RegistryKey basesKey(catalogue.Registry());
    if (!basesKey.Open(BaseRoot(isPublic), layout::kBasesKey, KEY_READ)) continue;
    DWORD index = 0;
    std::string uuid;
    while (basesKey.NextSubkey(index, uuid)) {
      RegistryKey baseKey(catalogue.Registry());
      if (baseKey.Open(basesKey.Handle(), uuid, KEY_READ)) names.push_back(baseKey.ReadString(layout::kName, ""));
    }
  }
  return names;
}

// The name itself when no base of this catalogue and none registered now has
// it, otherwise the first free "name(n)".
std::string UniqueAmongRegistered(const Catalogue& catalogue, const std::string& name) {
  const std::vector<std::string> registered = RegisteredNames(catalogue);
  const auto taken = [&](const std::string& candidate) {
    if (catalogue.NameExists(candidate)) return true;
    for (const std::string& other : registered)
      if (platform::EqualNoCase(other, candidate)) return true;
    return false;
  };
  if (!taken(name)) return name;
  for (long n = 1;; ++n) {
    std::string candidate = name + "(" + std::to_string(n) + ")";
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace

HRESULT CreateBase(Catalogue& catalogue, std::string* name, std::int32_t isPublic) {
  const HRESULT allowed = CheckBasesFolder(catalogue);
  if (FAILED(allowed)) return allowed;
  const std::string chosen = UniqueAmongRegistered(catalogue, *name);
  HRESULT status = S_OK;
  const std::string uuid = NewGuid(catalogue, &status);
  // Without an identifier the base key would be the bases key itself and the
  // base folder the bases folder: refuse before anything is made.
  if (uuid.empty()) return FAILED(status) ? status : E_FAIL;

  BaseRecord record;
  record.basePath = BasesFolderPath(catalogue, uuid);
  platform::FileSystem& files = catalogue.Files();
  // An existing folder is used as it is, and stays after a failure.
  const bool made = files.MakeFolder(record.basePath);
  if (!made) {
    const DWORD error = files.LastError();
    if (!files.FolderExists(record.basePath)) return FromWin32(static_cast<LONG>(error));
  }
  record.isPublic = isPublic;
  record.name = chosen;
  record.uuid = uuid;
  const HRESULT registered = RegisterBase(catalogue, record, true);
  if (FAILED(registered)) {
    if (made) files.RemoveFolder(record.basePath);
    return registered;
  }
  catalogue.bases.Append(std::move(record));
  *name = chosen;
  return S_OK;
}

}  // namespace zx::catalogue
