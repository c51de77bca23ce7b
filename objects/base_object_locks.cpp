// Locking a base through its base object.
#include "objects/base_object.h"

namespace zx::objects {

HRESULT BaseObject::LockBase(tagLOCKSTATE) { return E_NOTIMPL; }

HRESULT BaseObject::UnlockBase() { return E_NOTIMPL; }

HRESULT BaseObject::get_Locked(SHORT* pVal) {
  if (pVal) *pVal = 0;
  return E_NOTIMPL;
}

}  // namespace zx::objects
