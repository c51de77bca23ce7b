// The catalogue's lock members: the base is found as the Base property finds
// it; locking it and telling the sinks belong to the lock operations.
#include "component/catalogue_object.h"
#include "platform/com_ptr.h"
#include "users/catalogue_locks.h"

namespace zx::component {

HRESULT CatalogueObject::LockBase(VARIANT vtBase, tagLOCKSTATE Lock) {
  ComPtr<IUnknown> base;
  const HRESULT found = get_Base(vtBase, base.Put());
  if (FAILED(found)) return found;
  return locks::LockThroughCatalogue(*catalogue_, base.Get(), Lock, events_.Sinks());
}

HRESULT CatalogueObject::UnlockBase(VARIANT vtBase) {
  ComPtr<IUnknown> base;
  const HRESULT found = get_Base(vtBase, base.Put());
  if (FAILED(found)) return found;
  return locks::UnlockThroughCatalogue(*catalogue_, base.Get(), events_.Sinks());
}

}  // namespace zx::component
