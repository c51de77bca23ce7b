// The base object's lock members, kept with the other lock operations. The
// value lives in the catalogue's record, so every object of the same base
// sees it. No events from here.
#include "objects/base_object.h"
#include "objects/object_status.h"

namespace zx::objects {

HRESULT BaseObject::LockBase(tagLOCKSTATE Lock) {
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!record) return kRecordGone;
  // Any value is kept as given; no count is held.
  record->lockState = static_cast<std::int32_t>(Lock);
  return S_OK;
}

HRESULT BaseObject::UnlockBase() {
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!record) return kRecordGone;
  record->lockState = 0;
  return S_OK;
}

HRESULT BaseObject::get_Locked(SHORT* pVal) {
  if (!pVal) return E_POINTER;  // nothing is written through a missing out-argument
  const std::shared_ptr<catalogue::BaseRecord> record = record_.Lock();
  if (!record) return kRecordGone;
  *pVal = static_cast<SHORT>(record->lockState);  // the low 16 bits
  return S_OK;
}

}  // namespace zx::objects
