// The users lists at work: a user's entry of "Users.dat" written from the
// catalogue's private bases, the bases of every user read back from either
// file, and AddAllBases, which shows them all in the catalogue.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "platform/com.h"

namespace zx::users {

// Replaces the user's storage in "Users.dat" by the catalogue's private
// bases from position 1 on, numbered "0", "1", ... in catalogue order. A
// number whose storage or description cannot be written stays used. Callers
// report nothing; the status says what first went wrong: the failed creation
// of the file, the user's storage that could not be made (the old entry is
// gone by then), or the first storage or description not written. A user
// name the file cannot hold touches nothing, not even the file
// (STG_E_INVALIDNAME).
HRESULT WriteUserEntry(const catalogue::Catalogue& catalogue, const std::string& user);

// Appends to list the bases of every user of the users list, read in mode
// List with the user as owner, skipping a uuid the list already holds (byte
// for byte). Whatever cannot be opened or read is passed over; a file that
// is missing or held elsewhere gives nothing.
void ReadUserList(catalogue::Catalogue& catalogue, const char* fileName, catalogue::RecordList<catalogue::BaseRecord>& list);

// Without a current user, drops the private bases from the catalogue's list
// (registry and folders stay); with one, makes it their owner. Then appends
// the bases of "Backup.dat" and then of "Users.dat" whose uuid the catalogue
// does not hold yet, byte for byte. Always S_OK.
HRESULT AddAllBases(catalogue::Catalogue& catalogue);

// The catalogue's last moment: in edit mode the edit user's entry of
// "Users.dat" is written. Never throws, reports nothing.
void FinalRelease(const catalogue::Catalogue& catalogue) noexcept;

}  // namespace zx::users
