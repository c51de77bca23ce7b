/*
 * Answers a client's calls about one base from the catalogue's record of it. The object does not
 * keep the catalogue alive: each call locks what it needs and answers kRecordGone when that is no
 * longer there. The getters share ReadString and ReadNumber, get_Direction makes an object for one
 * direction, and put_Name changes the registry before the record.
 */
#include "objects/base_object.h"

#include <utility>

#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "objects/direction_object.h"
#include "objects/object_status.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"
#include "platform/variant.h"

namespace zx::objects {
BaseObject::BaseObject(std::weak_ptr<catalogue::Catalogue> catalogue, catalogue::BaseHandle record)
    : catalogue_(std::move(catalogue)), record_(std::move(record)) {}

// Answers the position of the first direction with this dirId, or -1 when there is none or the
// record is gone.
long BaseObject::FindDirection(std::int32_t dirId) const {
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!record) return -1;
  for (std::size_t i = 0; i < record->directions.size(); ++i)
    if (record->directions[i].dirId == dirId) return static_cast<long>(i);
  return -1;
}

// Clears the output before looking for the record, so the caller holds null after a failure. The
// caller owns the string it gets.
template <class Reader>
HRESULT BaseObject::ReadString(BSTR* out, Reader reader) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!record) return kRecordGone;
  *out = platform::ToBstr(reader(*record));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Unlike ReadString, leaves the output untouched when the record is gone.
template <class Number, class Reader>
HRESULT BaseObject::ReadNumber(Number* out, Reader reader) {
  if (!out) return E_POINTER;
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!record) return kRecordGone;
  *out = static_cast<Number>(reader(*record));
  return S_OK;
}

HRESULT BaseObject::get_Direction(VARIANT vtDir, IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!catalogue || !record) return kRecordGone;

  Variant selector;
  const HRESULT status = catalogue::NormalizeSelector(&vtDir, selector.Get());
  if (FAILED(status)) return status;
  long position = -1;
  // The selector's type decides its meaning: VT_I2 is a position, VT_I4 a dirId. With directions
  // whose dirIds are 7 and 9, a VT_I2 of 1 and a VT_I4 of 9 both reach position 1. Any other type
  // leaves -1 and is refused below.
  if (selector->vt == VT_I2) {
    const long asked = selector->iVal;
    if (asked >= 0 && static_cast<std::size_t>(asked) < record->directions.size()) position = asked;
  } else if (selector->vt == VT_I4) {
    position = FindDirection(selector->lVal);
  }
  if (position < 0) return E_INVALIDARG;

  ComPtr<DirectionObject> direction = MakeDirectionObject(catalogue, record_, static_cast<std::size_t>(position));
  if (!direction) return E_OUTOFMEMORY;
  // QueryInterface gives the caller a reference of its own before the local ComPtr drops its one.
  return direction->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pVal));
}

HRESULT BaseObject::get_Count(SHORT* pVal) {
  return ReadNumber(pVal, [](const catalogue::BaseRecord& r) { return r.directions.size(); });
}

HRESULT BaseObject::get_Name(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::BaseRecord& r) { return r.name; });
}

HRESULT BaseObject::put_Name(BSTR newVal) {
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!catalogue || !record) return kRecordGone;
  // S_FALSE passes SUCCEEDED, so a caller must compare with S_OK to learn whether the name was
  // changed.
  if (record->lockState != 0) return S_FALSE;
  // Held until the function returns, so it covers both the registry write and the change to the
  // record.
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  std::string name = platform::FromBstr(newVal);
  // The record takes the name only once the registry holds it.
  catalogue::RegistryKey key(catalogue->Registry());
  const HRESULT opened = catalogue::OpenRegisteredBase(*record, key);
  if (FAILED(opened)) return opened;
  // When the write fails the record keeps its old name and still agrees with the registry.
  if (!key.WriteString(catalogue::layout::kName, name)) return catalogue::FromWin32(key.LastError());
  record->name = std::move(name);
  return S_OK;
}

HRESULT BaseObject::get_Path(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::BaseRecord& r) { return r.basePath; });
}

HRESULT BaseObject::get_RegKey(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::BaseRecord& r) { return r.regKey; });
}

HRESULT BaseObject::get_Default(SHORT* pVal) {
  return ReadNumber(pVal, [](const catalogue::BaseRecord& r) { return r.isDefault; });
}

HRESULT BaseObject::get_Public(LONG* pVal) {
  return ReadNumber(pVal, [](const catalogue::BaseRecord& r) { return r.isPublic; });
}

HRESULT BaseObject::get_Owner(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::BaseRecord& r) { return r.owner; });
}

}  // namespace zx::objects
