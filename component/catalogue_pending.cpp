#include "component/catalogue_object.h"
#include "users/edit_mode.h"

namespace zx::component {

// The members below belong to the operations that save and load bases and
// manage users; they come with those operations.
HRESULT CatalogueObject::SaveArchive(VARIANT, BSTR, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadArchive(BSTR, LONG, IUnknown*) {
  // The edit-mode guard comes first, before any argument is looked at.
  const HRESULT allowed = users::EditModeGuard(*catalogue_);
  if (FAILED(allowed)) return allowed;
  return E_NOTIMPL;
}
HRESULT CatalogueObject::SaveBaseInStorage(VARIANT, IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadBaseFromStorage(IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::AddAllBases() { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadBaseFromStorage2(IUnknown*, BSTR, LONG, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadUserBases(BSTR) { return E_NOTIMPL; }

}  // namespace zx::component
