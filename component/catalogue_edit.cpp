// The operations that change the set of bases, behind the edit-mode guard.
#include <string>

#include "catalogue/creating.h"
#include "catalogue/removing.h"
#include "component/catalogue_object.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "users/edit_mode.h"

namespace zx::component {

HRESULT CatalogueObject::SetEditMode(BSTR User, LONG EditMode) {
  edit::SetEditMode(*catalogue_, platform::FromBstr(User), EditMode);
  return S_OK;
}

HRESULT CatalogueObject::AddBase(BSTR Name, LONG Public, IUnknown** pBase) {
  if (pBase) *pBase = nullptr;
  const HRESULT allowed = edit::EditModeGuard(*catalogue_);
  if (FAILED(allowed)) return allowed;
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  std::string name = platform::FromBstr(Name);
  const HRESULT created = catalogue::CreateBase(*catalogue_, &name, Public);
  if (FAILED(created)) return created;
  // Handed out as the catalogue's Base hands out a base found by name.
  Variant selector = Variant::AdoptBstr(platform::ToBstr(name));
  if (!selector->bstrVal) return E_OUTOFMEMORY;
  return get_Base(*selector, pBase);
}

HRESULT CatalogueObject::RemoveBase(VARIANT vtBase) {
  const HRESULT allowed = edit::EditModeGuard(*catalogue_);
  if (FAILED(allowed)) return allowed;
  // A catalogue read in part cannot tell which folders the bases it missed use.
  if (FAILED(catalogue_->Failure().status)) return catalogue_->Failure().status;
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  return catalogue::RemoveBase(*catalogue_, &vtBase);
}

}  // namespace zx::component
