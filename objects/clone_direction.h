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
// source: copies its key tree below the base's "Directions" key under the
// base's root, reads name, prefix and general dictionary back, forms the
// folder and writes it as "EdBasePath". Registry failures leave defaults.
void CloneSystemDirection(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                          const catalogue::DirectionRecord& source, catalogue::DirectionRecord& direction);

// Deletes every file in the folder and in its subfolders at any depth, and
// the emptied subfolders; the folder itself stays.
void EmptyFolder(platform::FileSystem& files, const std::string& folder);

}  // namespace zx::objects
