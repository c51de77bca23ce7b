// Delivering a saved base: public and registered at once, or its files put
// into the bases folder and its description filed for a user in
// "Backup.dat".
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "objects/interfaces.h"
#include "platform/com.h"
#include "users/users_list_access.h"

namespace zx::users {

// A delivery whose stored identifier is registered under the other root: a
// public delivery of a private base, a private one of a public base. Made,
// it would leave one identifier under both roots.
inline constexpr HRESULT kRegisteredUnderOtherRoot = HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS);

// Writes the record's base description into a new numbered storage of the
// user's storage in "Backup.dat" (file and storage made when missing),
// numbered one above the largest number there, 0 in an empty storage; the
// root is committed. *number (when given) becomes the number used.
//
// Failures: the status of the failed creation when "Backup.dat" can be
// neither opened nor created (another holder of it included); E_FAIL when
// the user's storage can be neither opened nor created, and before the file
// is opened at all when the name is none the file can hold; the status of
// creating the numbered storage or writing the description; and
// STG_E_FILEALREADYEXISTS when the numbers are used up (the largest is
// 2147483647), rather than a filed description be replaced. The file is
// opened as OpenListForWriting says: waited for while another program holds
// it, a damaged one set aside whole before a new one is started.
HRESULT FileForUser(const catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                    const std::string& user, std::int32_t* number = nullptr, ListNotes* notes = nullptr);

// Reads the saved base in the storage (description and files, progress to
// the sink): with isPublic in mode PublicStorage, registered and appended to
// the catalogue; otherwise in mode Storage, its files in the bases folder,
// and filed for the user with FileForUser, the catalogue unchanged. Before
// anything is read or made: a user name the file cannot hold gives E_FAIL;
// a storage that a reader refuses (see storage/base_inspection.h) its
// status; a stored identifier registered under the other root
// kRegisteredUnderOtherRoot. A failing read answers its status, and what it
// made stays.
HRESULT LoadBaseFromStorage2(catalogue::Catalogue& catalogue, IStorage* storage, const std::string& user,
                             bool isPublic, IZexEDProgress* sink, ListNotes* notes = nullptr);

}  // namespace zx::users
