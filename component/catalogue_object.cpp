/*
 * Builds a catalogue object, loads its records at once, and answers how many bases there are and
 * which base a selector means. A base object receives the shared catalogue pointer and a handle to
 * its record, so the records outlive a catalogue object released before it.
 */
#include "component/catalogue_object.h"

#include <new>

#include "objects/base_object.h"

namespace zx::component {

CatalogueObject::CatalogueObject(catalogue::Environment environment)
    : catalogue_(std::make_shared<catalogue::Catalogue>(environment)) {
  // The outcome is not returned here; RemoveBase consults Failure() later.
  catalogue_->Load();
}

ComPtr<CatalogueObject> CreateCatalogue(catalogue::Environment environment) {
  try {
    return CatalogueObject::Make(environment);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

HRESULT CatalogueObject::get_Count(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<SHORT>(catalogue_->bases.size());
  return S_OK;
}

// The selector is judged before pVal, so a bad selector with a null pVal reports the selector's
// status.
HRESULT CatalogueObject::get_Base(VARIANT vtBase, IUnknown** pVal) {
  long position = -1;
  const HRESULT status = catalogue_->ResolveBaseSelector(&vtBase, &position);
  if (FAILED(status)) {
    if (pVal) *pVal = nullptr;
    return status;
  }
  ComPtr<objects::BaseObject> base =
      objects::BaseObject::Make(catalogue_, catalogue_->bases.Handle(static_cast<std::size_t>(position)));
  if (!base) return E_OUTOFMEMORY;
  if (!pVal) return E_POINTER;
  *pVal = base->Unknown();
  // The reference held by base passes to the caller.
  base.Detach();
  return S_OK;
}

}  // namespace zx::component
