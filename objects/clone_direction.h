// Adding and removing a base's directions: the steps beneath AddDirection
// and RemoveDirection.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "platform/files.h"

namespace zx::objects {

// The first direction of the system base with that identifier, or null.
const catalogue::DirectionRecord* SystemDirection(const catalogue::BaseRecord& systemRecord, std::int32_t dirId);

// Fills the new direction (its dirId set) from the system base's direction
// source: its folder inside the base's folder is made first, then its key
// below the base's "Directions" key with "EdBasePath", then the rest of the
// system direction's key tree but "Prefix", the direction's commit mark,
// which CommitDirection writes once the direction's files are in place;
// name and general dictionary are read back. Values a key already there
// holds stay. Call it under the bases lock. A failure is answered as its
// status, with the key and folder made here taken away again.
HRESULT CloneSystemDirection(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                             const catalogue::DirectionRecord& source, catalogue::DirectionRecord& direction);

// Writes the direction's "Prefix", from which on the loading lists it; a
// key that had one keeps it.
HRESULT CommitDirection(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                        const catalogue::DirectionRecord& direction);

// Deletes every file in the folder and in its subfolders at any depth, and
// the emptied subfolders; the folder itself stays. Links are removed as
// themselves, never walked through. Answers the first failure; a drive's
// root or a relative path is refused with ERROR_ACCESS_DENIED, untouched.
LONG EmptyFolder(platform::FileSystem& files, const std::string& folder);

}  // namespace zx::objects
