// The two halves of ReadBaseInfo, for the readers that restore a base's
// files between them: a registered base becomes visible only once what it
// points at is there.
#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "platform/com.h"
#include "storage/base_description.h"

namespace zx::storage {

// Everything ReadBaseInfo does but the registry: identity, folder, public
// flag, regKey and the directions with the paths and keys their mode gives
// them. Throws a StorageFailure.
void ReadDescription(catalogue::Catalogue& catalogue, IStorage* storage, catalogue::BaseRecord& record, ReadMode mode);

// The base's registry entry and its directions' keys (the registered modes;
// an entry of that identifier already there is written again). Call it under
// the bases lock. Throws a StorageFailure.
void RegisterDescription(const catalogue::Catalogue& catalogue, catalogue::BaseRecord& record);

}  // namespace zx::storage
