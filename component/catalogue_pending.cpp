#include "component/catalogue_object.h"

namespace zx::component {

// The members below belong to the operations that change the set of bases,
// save and load them, lock them and manage users; they come with those
// operations.
HRESULT CatalogueObject::AddBase(BSTR, LONG, IUnknown** pBase) {
  if (pBase) *pBase = nullptr;
  return E_NOTIMPL;
}
HRESULT CatalogueObject::RemoveBase(VARIANT) { return E_NOTIMPL; }
HRESULT CatalogueObject::SaveArchive(VARIANT, BSTR, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadArchive(BSTR, LONG, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::SaveBaseInStorage(VARIANT, IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadBaseFromStorage(IUnknown*, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LockBase(VARIANT, tagLOCKSTATE) { return E_NOTIMPL; }
HRESULT CatalogueObject::UnlockBase(VARIANT) { return E_NOTIMPL; }
HRESULT CatalogueObject::SetEditMode(BSTR, LONG) { return E_NOTIMPL; }
HRESULT CatalogueObject::AddAllBases() { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadBaseFromStorage2(IUnknown*, BSTR, LONG, IUnknown*) { return E_NOTIMPL; }
HRESULT CatalogueObject::LoadUserBases(BSTR) { return E_NOTIMPL; }

}  // namespace zx::component
