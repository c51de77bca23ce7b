// Creating a base: its identifier, its folder in the bases folder, its
// registry entries cloned from the system base, and its record.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"

namespace zx::catalogue {

// A new identifier in registry form (38 characters), or the empty string
// when none can be made; *status (when given) tells why.
std::string NewGuid(const Catalogue& catalogue, HRESULT* status = nullptr);

// The path of a name inside the bases folder, which lies beside the system
// base's folder; makes the bases folder on the way (its result not looked at).
std::string BasesFolderPath(const Catalogue& catalogue, const std::string& name);

// Sets the record's regKey to its "Directions" key; with write set, also
// copies the system base's key tree under the record's root, drops the
// direction subkeys copied along and writes "EdBasePath", "Path" and "NAME".
// Registry failures are not reported.
void RegisterBase(const Catalogue& catalogue, BaseRecord& record, bool write);

// Makes a new base under a unique form of the requested name: folder,
// registry entries and the record appended at the end. *name becomes the
// name chosen. Fails, with nothing created, when no identifier can be made.
HRESULT CreateBase(Catalogue& catalogue, std::string* name, std::int32_t isPublic);

}  // namespace zx::catalogue
