// Removing a base: its registry keys first, then it leaves the catalogue,
// then its folder goes, if no other base, direction or the system uses it.
// A process killed on the way leaves at worst an unlisted folder, never a
// listed base without its files.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "catalogue/registry_key.h"

namespace zx::catalogue {

// The position of the unlocked base there, or -1. The system base at
// position 0 is never removed: every other base and direction is cloned
// from it.
long RemovablePosition(const Catalogue& catalogue, long position);
// The first unlocked base of that name (compared without regard to case)
// other than the system base, or -1.
long RemovableByName(const Catalogue& catalogue, const std::string& name);

// Deletes the folder with everything in it. Links and junctions inside it
// are removed as themselves and never walked through, and a folder that is
// itself a link is not emptied. What cannot be deleted stays, with the
// folders above it. Answers the first failure; ERROR_SUCCESS when the folder
// is gone (or was never there). A drive's root or a relative path is refused
// with ERROR_ACCESS_DENIED, untouched.
LONG DeleteFolderTree(platform::FileSystem& files, const std::string& folder);

// Deletes the subkeys of an open key, each with its whole subtree, taking
// the first one again and again until none is left. Answers the first
// failure; ERROR_SUCCESS when none is left.
LONG DeleteDirectionKeys(RegistryKey& directionsKey);
// Deletes the commit mark ("EdBasePath") of the base whose key is open.
// ERROR_SUCCESS when it is gone or was never there.
LONG DeleteBaseMark(RegistryKey& baseKey);
// The keys of a base registered where the record says: its mark, then its
// base key with everything below it. kBaseNotRegistered when the base key is
// not there any more. When the keys cannot be deleted the mark is written
// again if it can be, so that the base stays listed.
HRESULT DeleteBaseKeys(platform::Registry& registry, const BaseRecord& record);

// The base's own key: its regKey with the text "Directions" taken out, and
// the separator left at the end with it.
std::string BaseKeyPath(const std::string& regKey);

// RemoveBase behind the edit-mode guard, under the bases lock: the selector
// picks the base by position or name. E_INVALIDARG when nothing is picked.
// A failure to delete the keys leaves the base in place, registered and
// listed; a failure to delete its folder is answered after the base has gone.
HRESULT RemoveBase(Catalogue& catalogue, const VARIANT* selector);

}  // namespace zx::catalogue
