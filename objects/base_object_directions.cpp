// Adding and removing a base's directions, under the bases lock, on a base
// found still registered as this catalogue loaded it.
#include "catalogue/creating.h"
#include "catalogue/folder_guard.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "objects/base_object.h"
#include "objects/clone_direction.h"
#include "objects/direction_object.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"

namespace zx::objects {

HRESULT BaseObject::AddDirection(LONG nDirID, BSTR GenDict, LONG nLicNumb, IUnknown** pDir) {
  if (!pDir) return E_POINTER;
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!catalogue || !record) return kRecordGone;
  if (record->lockState != 0) return S_FALSE;
  *pDir = nullptr;
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();

  bool installed = false;
  HRESULT installStatus = S_OK;
  if (FindDirection(nDirID) < 0) {
    const HRESULT allowed = catalogue::CheckBasesFolder(*catalogue);
    if (FAILED(allowed)) return allowed;
    // A direction is a clone of the system base's direction of the same
    // identifier; without one there is nothing to clone, and nothing is
    // copied or created.
    const std::shared_ptr<catalogue::BaseRecord> systemRecord =
        catalogue->bases.empty() ? nullptr : catalogue->bases.Handle(0).Lock();
    const catalogue::DirectionRecord* source = systemRecord ? SystemDirection(*systemRecord, nDirID) : nullptr;
    if (!source) return E_INVALIDARG;
    catalogue::DirectionRecord direction;
    direction.dirId = nDirID;
    const HRESULT cloned = CloneSystemDirection(*catalogue, *record, *source, direction);
    if (FAILED(cloned)) return cloned;
    installStatus =
        InstallDirectionFiles(*catalogue, *record, *systemRecord, direction, platform::FromBstr(GenDict), nLicNumb);
    // Listed from its mark on, once its folder and files are in place.
    if (SUCCEEDED(installStatus)) installStatus = CommitDirection(*catalogue, *record, direction);
    record->directions.Append(std::move(direction));
    installed = true;
  }

  ComPtr<DirectionObject> object =
      MakeDirectionObject(catalogue, record_, static_cast<std::size_t>(FindDirection(nDirID)));
  if (installed && FAILED(installStatus)) {
    // Gone again from the record, the disk and the registry.
    object.Reset();
    RemoveDirection(nDirID);
    return installStatus;
  }
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pDir));
}

HRESULT BaseObject::RemoveDirection(LONG nDirID) {
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!catalogue || !record) return kRecordGone;
  if (record->lockState != 0) return S_FALSE;
  // Every other base's directions are cloned from the system base's: they
  // are not removed through the component.
  if (record->isDefault != 0) return E_INVALIDARG;
  if (FindDirection(nDirID) < 0) return E_INVALIDARG;
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();

  // The key first, its mark before the rest: a process killed after it
  // leaves an unlisted folder, never a listed direction without its files.
  // A key that has gone already is no failure.
  const long position = FindDirection(nDirID);
  const catalogue::DirectionRecord removed = record->directions[static_cast<std::size_t>(position)];
  {
    catalogue::RegistryKey baseKey(catalogue->Registry());
    HRESULT status = catalogue::OpenRegisteredBase(*record, baseKey);
    if (FAILED(status)) return status;
    catalogue::RegistryKey key(catalogue->Registry());
    status = catalogue::OpenBelowBase(baseKey, catalogue::RegisteredKeyPath(*record), removed.regKey, key);
    if (SUCCEEDED(status)) {
      const LONG unmarked = catalogue->Registry().DeleteValue(key.Handle(), catalogue::layout::kPrefix);
      if (unmarked != ERROR_SUCCESS && unmarked != ERROR_FILE_NOT_FOUND) return catalogue::FromWin32(unmarked);
      if (!key.DeleteKey(true)) {
        const LONG failure = key.LastError();
        // Listed again with its mark when the registry lets it be written.
        catalogue::RegistryKey again(catalogue->Registry());
        if (SUCCEEDED(catalogue::OpenBelowBase(baseKey, catalogue::RegisteredKeyPath(*record), removed.regKey, again)))
          again.WriteString(catalogue::layout::kPrefix, removed.prefix);
        return catalogue::FromWin32(failure);
      }
    } else if (status != catalogue::FromWin32(ERROR_FILE_NOT_FOUND)) {
      return status;
    }
  }
  record->directions.Remove(static_cast<std::size_t>(position));

  // Only a folder of the direction's own goes: one strictly inside the base's
  // folder that nothing else names.
  if (removed.prefix.empty() || !catalogue::StrictlyInside(removed.path, record->basePath) ||
      !catalogue::MayDeleteFolder(*catalogue, removed.path, record->uuid))
    return S_OK;
  platform::FileSystem& files = catalogue->Files();
  LONG failure = EmptyFolder(files, removed.path);
  if (!files.RemoveFolder(removed.path)) {
    const LONG error = static_cast<LONG>(files.LastError());
    if (failure == ERROR_SUCCESS && files.FolderExists(removed.path)) failure = error;
  }
  return catalogue::FromWin32(failure);
}

}  // namespace zx::objects
