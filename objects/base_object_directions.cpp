// Adding and removing a base's directions.
#include "catalogue/registry_key.h"
#include "objects/base_object.h"
#include "objects/clone_direction.h"
#include "objects/direction_object.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"
#include "platform/strings.h"

namespace zx::objects {

HRESULT BaseObject::AddDirection(LONG nDirID, BSTR GenDict, LONG nLicNumb, IUnknown** pDir) {
  if (!pDir) return E_POINTER;
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!catalogue || !record) return kRecordGone;
  if (record->lockState != 0) return S_FALSE;

  bool installed = false;
  HRESULT installStatus = S_OK;
  if (FindDirection(nDirID) < 0) {
    // A direction is a clone of the system base's direction of the same
    // identifier; without one there is nothing to clone, and nothing is
    // copied or created.
    const std::shared_ptr<catalogue::BaseRecord> systemRecord =
        catalogue->bases.empty() ? nullptr : catalogue->bases.Handle(0).Lock();
    const catalogue::DirectionRecord* source = systemRecord ? SystemDirection(*systemRecord, nDirID) : nullptr;
    if (!source) return E_INVALIDARG;
    catalogue::DirectionRecord direction;
    direction.dirId = nDirID;
    CloneSystemDirection(*catalogue, *record, *source, direction);
    installStatus =
        InstallDirectionFiles(*catalogue, *record, *systemRecord, direction, platform::FromBstr(GenDict), nLicNumb);
    record->directions.Append(std::move(direction));
    installed = true;
  }

  ComPtr<DirectionObject> object =
      MakeDirectionObject(catalogue, record_, static_cast<std::size_t>(FindDirection(nDirID)));
  if (installed && FAILED(installStatus)) {
    // Gone again from the record, the disk and the registry.
    object.Reset();
    RemoveDirection(nDirID);
    *pDir = nullptr;
    return E_FAIL;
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
  const long position = FindDirection(nDirID);
  if (position < 0) return E_INVALIDARG;

  const catalogue::DirectionRecord removed = record->directions[static_cast<std::size_t>(position)];
  record->directions.Remove(static_cast<std::size_t>(position));
  platform::FileSystem& files = catalogue->Files();
  EmptyFolder(files, removed.path);
  files.RemoveFolder(removed.path);
  catalogue::RegistryKey key(catalogue->Registry());
  key.Open(BaseRoot(*record), removed.regKey, KEY_ALL_ACCESS);
  key.DeleteKey(true);
  key.Close();
  return S_OK;
}

}  // namespace zx::objects
