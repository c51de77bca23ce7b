// The users lists and the bases delivered for users, at the catalogue's
// interface.
#include <string>
#include <string_view>

#include "component/catalogue_object.h"
#include "component/client_arguments.h"
#include "platform/strings.h"
#include "users/user_bases.h"
#include "users/user_delivery.h"
#include "users/users_lists.h"

namespace zx::component {
namespace {

// Whether the user name has an exact form in the system code page, in which
// the users lists name their users: a name it cannot hold names no storage
// there (it never becomes "?", which could name another user's).
bool ExactUserName(BSTR user) {
  if (!user) return true;
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(user), SysStringLen(user));
  std::string text;
  return platform::FromUtf16Exact(wide, &text) && platform::CodePageHolds(wide);
}

}  // namespace

CatalogueObject::~CatalogueObject() { users::FinalRelease(*catalogue_, &listNotes_); }

// Called by the tool and not only by the members: a boundary of its own.
HRESULT CatalogueObject::EndEditMode() {
  return Guard([&] { return users::EndEditMode(*catalogue_, &listNotes_); });
}

// What could be read is added also when a list that is there cannot be
// read; the call then answers why.
HRESULT CatalogueObject::AddAllBases() { return users::AddAllBases(*catalogue_, &listNotes_); }

HRESULT CatalogueObject::LoadBaseFromStorage2(IUnknown* pStorage, BSTR User, LONG nPublic, IUnknown* pProgress) {
  if (!pStorage) return E_INVALIDARG;
  const std::string user = platform::FromBstr(User);
  const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
  ComPtr<IStorage> storage;
  const HRESULT offered = ClientStorage(pStorage, &storage);
  if (FAILED(offered)) return offered;
  if (nPublic == 0 && !ExactUserName(User)) return E_FAIL;
  return users::LoadBaseFromStorage2(*catalogue_, storage.Get(), user, nPublic != 0, sink.Get(), &listNotes_);
}

HRESULT CatalogueObject::LoadUserBases(BSTR User) {
  if (!User) return E_INVALIDARG;
  const std::string user = platform::FromBstr(User);
  if (!ExactUserName(User)) {
    // The current user and the renames all the same; no storage to walk.
    catalogue_->currentUser = user;
    users::RenameClashingPrivateBases(*catalogue_, user);
    return S_FALSE;
  }
  return users::LoadUserBases(*catalogue_, user, &listNotes_);
}

}  // namespace zx::component
