#include "component/catalogue_object.h"
#include "users/edit_mode.h"

namespace zx::component {

// The members below belong to the operations that manage users; they come
// with those operations.
HRESULT CatalogueObject::LoadBaseFromStorage2(IUnknown*, BSTR, LONG, IUnknown*) { return E_NOTIMPL; }

}  // namespace zx::component
