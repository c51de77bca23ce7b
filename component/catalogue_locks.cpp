// Locking and unlocking a base through the catalogue, which tells every
// connected sink before it returns.
#include <new>

#include "component/catalogue_object.h"
#include "platform/bstr.h"

namespace zx::component {

template <class Change, class Event>
HRESULT CatalogueObject::ChangeLock(VARIANT vtBase, Change change, Event event) {
  try {
    ComPtr<IUnknown> unknown;
    const HRESULT found = get_Base(vtBase, unknown.Put());
    if (FAILED(found)) return found;
    ComPtr<IEDBase> base;
    const HRESULT asked = unknown->QueryInterface(IID_IEDBase, base.PutVoid());
    if (FAILED(asked)) return asked;
    change(base.Get());
    // The event names the first base of that name, which is the locked base
    // itself unless an earlier base bears the same name.
    Bstr name;
    base->get_Name(name.Put());
    const long position = catalogue_->IndexOfName(name.Text());
    if (position < 0) return E_INVALIDARG;
    event(static_cast<SHORT>(position));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CatalogueObject::LockBase(VARIANT vtBase, tagLOCKSTATE Lock) {
  return ChangeLock(
      vtBase, [&](IEDBase* base) { base->LockBase(Lock); },
      [&](SHORT position) { events_.Sinks().FireLockBase(position, static_cast<SHORT>(Lock)); });
}

HRESULT CatalogueObject::UnlockBase(VARIANT vtBase) {
  return ChangeLock(
      vtBase, [](IEDBase* base) { base->UnlockBase(); },
      [&](SHORT position) { events_.Sinks().FireUnlockBase(position); });
}

}  // namespace zx::component
