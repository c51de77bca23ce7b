// Removing a base: out of the catalogue first, then its folder, then its
// registry keys. Failures of the folder and key deletions are not reported.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"

namespace zx::catalogue {

// Takes the unlocked base at the position out of the catalogue and hands its
// record back. The system base at position 0 is never taken out: every other
// base and direction is cloned from it.
bool RemovePosition(Catalogue& catalogue, long position, BaseRecord& removed);
// Takes out the first unlocked base of that name (compared without regard to
// case) other than the system base.
bool RemoveByName(Catalogue& catalogue, const std::string& name, BaseRecord& removed);

// Deletes the folder with everything in it. Links and junctions inside it
// are removed as themselves and never walked through, and a folder that is
// itself a link is not emptied. What cannot be deleted stays, with the
// folders above it.
void DeleteFolderTree(platform::FileSystem& files, const std::string& folder);

// Deletes the subkeys of the key, each without its subtree, taking the first
// one again and again until none is left or one cannot be deleted.
void DeleteDirectionKeys(platform::Registry& registry, const std::string& keyPath, std::int32_t isPublic);
// The base's direction keys, then its base key with everything below it.
void DeleteBaseKeys(platform::Registry& registry, const BaseRecord& record);

// The base's own key: its regKey with the text "Directions" taken out, and
// the separator left at the end with it.
std::string BaseKeyPath(const std::string& regKey);

// RemoveBase behind the edit-mode guard: the selector picks the base by
// position or name. E_INVALIDARG when nothing is taken out.
HRESULT RemoveBase(Catalogue& catalogue, const VARIANT* selector);

}  // namespace zx::catalogue
