// Moving a base between public and private: its registry entries go from
// one root to the other; its folder, files and key paths stay.
//
// The entries are copied to the new root without the commit mark, which is
// written once the copy is whole; then the old entries lose their mark and
// go. A process killed on the way leaves at most an unlisted copy, or the
// base whole under both roots for a moment, where the loading lists it once.
// A failure on the way leaves the base where it was.
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/removing.h"
#include "catalogue/write_status.h"
#include "objects/base_object.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"

namespace zx::objects {
namespace {

// The commit mark, in the base's "Directions" key.
const catalogue::CopyException kMark{catalogue::layout::kDirections, catalogue::layout::kBasePath};

// Whether every key and value below path under `from` but the mark is also
// under `to`: a copy that the registry refused (a user who may not write
// below HKEY_LOCAL_MACHINE) leaves something out.
bool TreeCopied(platform::Registry& registry, const std::string& path, HKEY from, HKEY to,
                const std::string& relative = std::string()) {
  catalogue::RegistryKey source(registry);
  if (!source.Open(from, path, KEY_READ)) return source.LastError() == ERROR_FILE_NOT_FOUND;
  catalogue::RegistryKey target(registry);
  if (!target.Open(to, path, KEY_READ)) return false;
  const bool markHere = platform::EqualNoCase(relative, kMark.key);
  std::string name;
  for (DWORD index = 0; source.NextValueAnyName(index, name);)
    if (!(markHere && platform::EqualNoCase(name, kMark.value)) && !target.ValueExists(name.c_str())) return false;
  for (DWORD index = 0; source.NextSubkey(index, name);)
    if (!TreeCopied(registry, catalogue::JoinPath(path, name), from, to, catalogue::JoinPath(relative, name)))
      return false;
  return true;
}

bool KeyExists(platform::Registry& registry, HKEY root, const std::string& path) {
  catalogue::RegistryKey key(registry);
  return key.Open(root, path, KEY_READ);
}

// Takes away a copy made under a root: its mark first, then its keys.
void DeleteCopy(platform::Registry& registry, HKEY root, const std::string& path) {
  catalogue::RegistryKey key(registry);
  if (!key.Open(root, path, KEY_ALL_ACCESS)) return;
  catalogue::DeleteBaseMark(key);
  key.DeleteKey(true);
}

LONG WriteMark(platform::Registry& registry, HKEY root, const std::string& baseKey, const std::string& basePath) {
  catalogue::RegistryKey directions(registry);
  if (!directions.Open(root, catalogue::JoinPath(baseKey, catalogue::layout::kDirections), KEY_ALL_ACCESS) ||
      !directions.WriteString(catalogue::layout::kBasePath, basePath))
    return directions.LastError();
  return ERROR_SUCCESS;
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
  const HKEY newRoot = catalogue::BaseRoot(newVal != 0);
  if (newRoot == oldRoot) return S_OK;
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();

  platform::Registry& registry = catalogue->Registry();
  catalogue::RegistryKey oldKey(registry);
  const HRESULT opened = catalogue::OpenRegisteredBase(*record, oldKey);
  if (FAILED(opened)) return opened;
  const std::string baseKey = catalogue::RegisteredKeyPath(*record);
  // A key left over under the new root stays whatever happens; one made
  // here goes again when the move fails.
  const bool leftOver = KeyExists(registry, newRoot, baseKey);

  LONG failure = ERROR_SUCCESS;
  catalogue::CopyKeyTree(std::string(), oldKey.Handle(), &baseKey, newRoot, registry, &failure, &kMark);
  // The entries under the old root are then the only whole ones: they stay,
  // and so does isPublic.
  const bool whole = failure == ERROR_SUCCESS && TreeCopied(registry, baseKey, oldRoot, newRoot);
  if (whole) failure = WriteMark(registry, newRoot, baseKey, record->basePath);
  if (!whole || failure != ERROR_SUCCESS) {
    if (!leftOver) DeleteCopy(registry, newRoot, baseKey);
    return failure != ERROR_SUCCESS ? catalogue::FromWin32(failure) : E_FAIL;
  }

  failure = catalogue::DeleteBaseMark(oldKey);
  if (failure == ERROR_SUCCESS && !oldKey.DeleteKey(true)) {
    failure = oldKey.LastError();
    // Unlisted, the old entries would be only a leftover: they get their
    // mark back while the move is taken back.
    WriteMark(registry, oldRoot, baseKey, record->basePath);
  }
  if (failure != ERROR_SUCCESS) {
    // Whatever went under the old root comes back from the copy, which then
    // goes; the base stays where it was.
    LONG restored = ERROR_SUCCESS;
    catalogue::CopyKeyTree(baseKey, newRoot, nullptr, oldRoot, registry, &restored);
    if (restored == ERROR_SUCCESS && !leftOver) DeleteCopy(registry, newRoot, baseKey);
    return catalogue::FromWin32(failure);
  }
  record->isPublic = newVal;
  return S_OK;
}

}  // namespace zx::objects
