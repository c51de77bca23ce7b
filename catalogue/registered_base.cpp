#include "catalogue/registered_base.h"

#include "catalogue/registry_layout.h"
#include "catalogue/removing.h"
#include "catalogue/write_status.h"
#include "platform/strings.h"

namespace zx::catalogue {

std::string RegisteredKeyPath(const BaseRecord& base) {
  if (base.isDefault != 0) return layout::kSystemBaseKey;
  return BaseKeyPath(base.regKey);
}

HRESULT OpenRegisteredBase(const BaseRecord& base, RegistryKey& baseKey) {
  const std::string path = RegisteredKeyPath(base);
  // A public or private base's key is named by its identifier below the
  // bases key; a record that says otherwise is not one this catalogue loaded.
  if (base.isDefault == 0 &&
      (base.uuid.empty() || !platform::EqualNoCase(path, std::string(layout::kBasesKey) + "\\" + base.uuid)))
    return E_UNEXPECTED;
  if (baseKey.Open(BaseRoot(base), path, KEY_ALL_ACCESS)) return S_OK;
  const LONG error = baseKey.LastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_KEY_DELETED ? kBaseNotRegistered : FromWin32(error);
}

bool IsRegisteredUnder(const Catalogue& catalogue, HKEY root, const std::string& uuid) {
  if (uuid.empty() || uuid.find('\\') != std::string::npos) return false;  // names no base key
  RegistryKey key(catalogue.Registry());
  if (key.Open(root, std::string(layout::kBasesKey) + "\\" + uuid, KEY_READ)) return true;
  return key.LastError() != ERROR_FILE_NOT_FOUND && key.LastError() != ERROR_KEY_DELETED;
}

HRESULT OpenBelowBase(const RegistryKey& baseKey, const std::string& baseKeyPath, const std::string& path,
                      RegistryKey& key) {
  const std::string prefix = baseKeyPath + "\\";
  if (path.size() <= prefix.size() || !platform::EqualNoCase(path.substr(0, prefix.size()), prefix))
    return E_UNEXPECTED;
  if (key.Open(baseKey.Handle(), path.substr(prefix.size()), KEY_ALL_ACCESS)) return S_OK;
  return FromWin32(key.LastError());
}

}  // namespace zx::catalogue
