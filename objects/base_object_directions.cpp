// Adding and removing a base's directions.
#include "objects/base_object.h"

namespace zx::objects {

HRESULT BaseObject::AddDirection(LONG, BSTR, LONG, IUnknown** pDir) {
  // Adding a direction needs the dictionary engine, which this build does not
  // carry yet.
  if (pDir) *pDir = nullptr;
  return E_NOTIMPL;
}

HRESULT BaseObject::RemoveDirection(LONG) { return E_NOTIMPL; }

}  // namespace zx::objects
