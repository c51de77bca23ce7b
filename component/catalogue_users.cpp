// The users lists and the bases delivered for users, at the catalogue's
// interface.
#include <new>

#include "component/catalogue_object.h"
#include "platform/strings.h"
#include "users/user_bases.h"
#include "users/users_lists.h"

namespace zx::component {

CatalogueObject::~CatalogueObject() { users::FinalRelease(*catalogue_); }

HRESULT CatalogueObject::AddAllBases() {
  try {
    return users::AddAllBases(*catalogue_);
  } catch (const std::bad_alloc&) {
    return S_OK;  // never a failure: what was added stays
  }
}

HRESULT CatalogueObject::LoadUserBases(BSTR User) {
  if (!User) return E_INVALIDARG;
  try {
    return users::LoadUserBases(*catalogue_, platform::FromBstr(User));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace zx::component
