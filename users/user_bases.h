// Bases delivered for a user: filed in "Backup.dat" under the user's name by
// a delivery, and loaded from there into the user's private bases when the
// user starts to work.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "objects/interfaces.h"
#include "platform/com.h"

namespace zx::users {

// Delivers the saved base in the storage: with isPublic set, read as a
// public registered base and appended to the catalogue; otherwise its files
// are put into the bases folder and its description is filed for the user
// in "Backup.dat" under the number one above the largest there, the
// catalogue unchanged. A user name the file cannot hold gives E_FAIL before
// anything is read or written.
HRESULT LoadBaseFromStorage2(catalogue::Catalogue& catalogue, IStorage* storage, const std::string& user,
                             bool isPublic, IZexEDProgress* sink);

// Gives every private base whose name another base of a different uuid
// bears first a name of its own, in memory only: "name (user)", or
// "nameN (user)" with the first N from 1 that no base bears.
void RenameClashingPrivateBases(catalogue::Catalogue& catalogue, const std::string& user);

// Sets the current user, renames clashing private bases, then registers
// every base filed for the user in "Backup.dat" as a private base of the
// current registry user, owned by the user, in place of a base of the same
// name or at the end; the user's storage goes and, when a base was loaded,
// the user's entry of "Users.dat" is written. S_OK when the user's storage
// was walked, S_FALSE when the file or the storage is missing, held
// elsewhere or cannot be walked, E_FAIL when the work broke off.
HRESULT LoadUserBases(catalogue::Catalogue& catalogue, const std::string& user);

}  // namespace zx::users
