// Filing a delivered base's description for a user in "Backup.dat".
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "platform/com.h"

namespace zx::users {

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
// 2147483647), rather than a filed description be replaced.
HRESULT FileForUser(const catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                    const std::string& user, std::int32_t* number = nullptr);

}  // namespace zx::users
