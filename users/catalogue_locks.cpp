#include "users/catalogue_locks.h"

#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace zx::locks {
namespace {

template <class Change, class Event>
HRESULT ChangeLock(const catalogue::Catalogue& catalogue, IUnknown* unknown, Change change, Event event) {
  ComPtr<IEDBase> base;
  const HRESULT asked = unknown->QueryInterface(IID_IEDBase, base.PutVoid());
  if (FAILED(asked)) return asked;
  change(base.Get());
  // The event names the first base of that name, which is the locked base
  // itself unless an earlier base bears the same name.
  Bstr name;
  const HRESULT named = base->get_Name(name.Put());
  if (FAILED(named)) return named;
  const long position = catalogue.IndexOfName(name.Text());
  if (position < 0) return E_INVALIDARG;
  event(static_cast<SHORT>(position));
  return S_OK;
}

}  // namespace

HRESULT LockThroughCatalogue(const catalogue::Catalogue& catalogue, IUnknown* base, tagLOCKSTATE lock,
                             LockEventSinks& sinks) {
  return ChangeLock(
      catalogue, base, [&](IEDBase* object) { object->LockBase(lock); },
      [&](SHORT position) { sinks.FireLockBase(position, static_cast<SHORT>(lock)); });
}

HRESULT UnlockThroughCatalogue(const catalogue::Catalogue& catalogue, IUnknown* base, LockEventSinks& sinks) {
  return ChangeLock(
      catalogue, base, [](IEDBase* object) { object->UnlockBase(); },
      [&](SHORT position) { sinks.FireUnlockBase(position); });
}

}  // namespace zx::locks
