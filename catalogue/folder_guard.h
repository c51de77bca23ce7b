// Which folders the operations that delete (removing a base, removing a
// direction) may delete with everything in them. Whatever a registry entry
// says, never: a drive root or a path whose place is not fixed (relative),
// the system base's folder or its folder of system files, anything inside
// them or above them, the bases folder or anything above it, nor a folder
// that a base or direction still listed names, or that lies above or inside
// one (the folder of a base's own direction lies inside that base's folder).
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace zx::catalogue {

// A path cut into its root ("C:", "\\server\share") and the names below it,
// with "." and ".." resolved and either slash taken as a separator; empty
// when the path is relative or climbs above its root.
std::vector<std::string> FolderParts(const std::string& path);

// Whether the two paths name the same folder: their parts equal without
// regard to case (neither relative nor climbing above its root).
bool SameFolder(const std::string& a, const std::string& b);

// Whether folder lies strictly inside outer, outer being a folder below a
// root (a base's folder, never a drive's root).
bool StrictlyInside(const std::string& folder, const std::string& outer);

// Whether the two folders overlap: the same folder, or one strictly inside
// the other.
bool FoldersOverlap(const std::string& a, const std::string& b);

// Whether folder may be deleted. The bases this catalogue holds and those the
// registry lists now (another program may have added some) are both looked
// at; call it after the keys of what is removed are gone. owner is the
// identifier of the base whose direction folder this is, empty for a base's
// own folder.
bool MayDeleteFolder(const Catalogue& catalogue, const std::string& folder, const std::string& owner);

}  // namespace zx::catalogue
