// The users lists and the bases delivered for users, at the catalogue's
// interface.
#include <new>

#include "component/catalogue_object.h"
#include "component/client_arguments.h"
#include "platform/strings.h"
#include "users/user_bases.h"
#include "users/user_delivery.h"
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

HRESULT CatalogueObject::LoadBaseFromStorage2(IUnknown* pStorage, BSTR User, LONG nPublic, IUnknown* pProgress) {
  if (!pStorage) return E_INVALIDARG;
  try {
    const std::string user = platform::FromBstr(User);
    const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
    ComPtr<IStorage> storage;
    const HRESULT offered = ClientStorage(pStorage, &storage);
    if (FAILED(offered)) return offered;
    return users::LoadBaseFromStorage2(*catalogue_, storage.Get(), user, nPublic != 0, sink.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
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
