// The users lists at work: a user's entry of "Users.dat" written from the
// catalogue's private bases, the bases of every user read back from either
// file, and AddAllBases, which shows them all in the catalogue.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/identifier_set.h"
#include "catalogue/records.h"
#include "platform/com.h"
#include "users/users_list_access.h"

namespace zx::users {

// Replaces the user's storage in "Users.dat" by the catalogue's private
// bases from position 1 on, numbered "0", "1", ... in catalogue order, under
// the bases lock. Only what is true when it is written goes in: a base that
// another program removed meanwhile (no registration under either root and
// no folder), or moved to the public bases, is left out. A number whose
// storage or description cannot be written stays used. The list is opened
// as OpenListForWriting says (waited for while held, a damaged one set
// aside). The status says what first went wrong: the list that could not be
// opened or made, the user's storage that could not be made (the old entry
// is gone by then), the commit, or the first storage or description not
// written (the entry is written without it, and notes->leftOut names it). A user
// name the file cannot hold touches nothing, not even the file
// (STG_E_INVALIDNAME).
HRESULT WriteUserEntry(const catalogue::Catalogue& catalogue, const std::string& user, ListNotes* notes = nullptr);

// Appends to list the bases of every user of the users list, read in mode
// List with the user as owner, skipping a uuid that held already holds
// (without regard to case), and adds the uuids appended to held. A user or
// description that cannot be opened or read is passed over. S_OK also for a
// missing list; the status with which a list that is there could not be
// opened or walked otherwise (after the wait for one held elsewhere), with
// what was read before kept.
HRESULT ReadUserList(catalogue::Catalogue& catalogue, const char* fileName,
                     catalogue::RecordList<catalogue::BaseRecord>& list, catalogue::IdentifierSet& held,
                     ListNotes* notes = nullptr);

// Without a current user, drops the private bases from the catalogue's list
// (registry and folders stay); with one, makes it their owner. Then appends
// the bases of "Backup.dat" and then of "Users.dat" whose uuid the catalogue
// does not hold yet (without regard to case). S_OK, or the first status
// with which a list that is there could not be read; what could be read is
// added all the same.
HRESULT AddAllBases(catalogue::Catalogue& catalogue, ListNotes* notes = nullptr);

// Writes the edit user's entry of "Users.dat" now, as the final release
// would, and leaves edit mode, so that the release writes nothing more.
// S_OK when edit mode was off; otherwise WriteUserEntry's status.
HRESULT EndEditMode(catalogue::Catalogue& catalogue, ListNotes* notes = nullptr);

// The catalogue's last moment: in edit mode the edit user's entry of
// "Users.dat" is written. Never throws, reports nothing.
void FinalRelease(const catalogue::Catalogue& catalogue, ListNotes* notes = nullptr) noexcept;

}  // namespace zx::users
