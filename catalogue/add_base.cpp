// Creating a new, empty base: unique name, new identifier, folder, registry
// entries, record. Nothing is undone when a later step fails.
#include "catalogue/creating.h"

namespace zx::catalogue {

HRESULT CreateBase(Catalogue& catalogue, std::string* name, std::int32_t isPublic) {
  const std::string chosen = catalogue.UniqueName(*name);
  HRESULT status = S_OK;
  const std::string uuid = NewGuid(catalogue, &status);
  // Without an identifier the base key would be the bases key itself and the
  // base folder the bases folder: refuse before anything is made.
  if (uuid.empty()) return FAILED(status) ? status : E_FAIL;

  BaseRecord record;
  record.basePath = BasesFolderPath(catalogue, uuid);
  catalogue.Files().MakeFolder(record.basePath);  // an existing folder is used as it is
  record.isPublic = isPublic;
  record.name = chosen;
  record.uuid = uuid;
  RegisterBase(catalogue, record, true);
  catalogue.bases.Append(std::move(record));
  *name = chosen;
  return S_OK;
}

}  // namespace zx::catalogue
