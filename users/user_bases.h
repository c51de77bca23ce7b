// Bases delivered for a user (see user_delivery.h), loaded from "Backup.dat"
// into the user's private bases when the user starts to work.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "platform/com.h"
#include "users/users_list_access.h"

namespace zx::users {

// Gives every private base whose name another base of a different uuid
// bears first a name of its own, in memory only: "name (user)", or
// "nameN (user)" with the first N from 1 that no base bears.
void RenameClashingPrivateBases(catalogue::Catalogue& catalogue, const std::string& user);

// Sets the current user, renames clashing private bases, then registers
// every base filed for the user in "Backup.dat" as a private base of the
// current registry user, owned by the user, in place of a base of the same
// name or at the end; the user's storage goes and, when a base was loaded,
// the user's entry of "Users.dat" is written. A description whose identifier
// is registered as a public base is not loaded (it goes with the user's
// storage): no identifier is ever registered under both roots. S_OK when
// the user's storage was walked, S_FALSE when the file or the storage is
// missing, held elsewhere (after the wait) or cannot be walked, the status
// of a damaged "Backup.dat" (kept as it is), E_FAIL when the work broke off.
HRESULT LoadUserBases(catalogue::Catalogue& catalogue, const std::string& user, ListNotes* notes = nullptr);

}  // namespace zx::users
