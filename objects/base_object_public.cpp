// Moving a base between public and private: its registry entries go from
// one root to the other; its folder, files and key paths stay.
#include "catalogue/registry_key.h"
#include "objects/base_object.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"

namespace zx::objects {
namespace {

// Whether every key and value below path under `from` is also under `to`:
// a copy that the registry refused (a user who may not write below
// HKEY_LOCAL_MACHINE) leaves something out.
bool TreeCopied(platform::Registry& registry, const std::string& path, HKEY from, HKEY to) {
  catalogue::RegistryKey source(registry);
  if (!source.Open(from, path, KEY_READ)) return source.LastError() == ERROR_FILE_NOT_FOUND;
  catalogue::RegistryKey target(registry);
  if (!target.Open(to, path, KEY_READ)) return false;
  std::string name;
  for (DWORD index = 0; source.NextValue(index, name, true);)
    if (!target.ValueExists(name.c_str())) return false;
  for (DWORD index = 0; source.NextSubkey(index, name);)
    if (!TreeCopied(registry, catalogue::JoinPath(path, name), from, to)) return false;
  return true;
}

}  // namespace

HRESULT BaseObject::put_Public(LONG newVal) {
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!catalogue || !record) return kRecordGone;
  // The system base's key is not below the bases key: a move would reach
  // keys that are not the base's own.
  if (record->isDefault != 0) return E_INVALIDARG;
  const HKEY oldRoot = BaseRoot(*record);
  const HKEY newRoot = newVal ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  if (newRoot == oldRoot) return S_OK;
  // The base key: the "Directions" key's parent.
  const std::size_t separator = record->regKey.rfind('\\');
  if (separator == std::string::npos || separator == 0) return E_INVALIDARG;
  const std::string baseKey = record->regKey.substr(0, separator);

  platform::Registry& registry = catalogue->Registry();
  catalogue::CopyKeyTree(baseKey, oldRoot, nullptr, newRoot, registry);
  // The entries under the old root are then the only whole ones: they stay,
  // and so does isPublic.
  if (!TreeCopied(registry, baseKey, oldRoot, newRoot)) return E_FAIL;

  {
    catalogue::RegistryKey directions(registry);
    directions.Open(oldRoot, record->regKey, KEY_ALL_ACCESS);
    std::string name;
    for (DWORD index = 0; directions.NextSubkey(index, name); index = 0)
      if (!directions.DeleteSubKey(name, false)) break;
    directions.Close();
  }
  catalogue::RegistryKey base(registry);
  base.Open(oldRoot, baseKey, KEY_ALL_ACCESS);
  base.DeleteKey(true);
  base.Close();
  record->isPublic = newVal;
  return S_OK;
}

}  // namespace zx::objects
