// Creating a new, empty base: unique name, new identifier, folder, registry
// entries, record. The folder is made before the base is registered, so a
// registered base always has one; a failure takes back what was made.
#include "catalogue/creating.h"
#include "catalogue/write_status.h"

namespace zx::catalogue {

HRESULT CreateBase(Catalogue& catalogue, std::string* name, std::int32_t isPublic) {
  const HRESULT allowed = CheckBasesFolder(catalogue);
  if (FAILED(allowed)) return allowed;
  const std::string chosen = catalogue.UniqueName(*name);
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
