// Where the Linux platform keeps its registry store and its drives.
//
// Layout below the root:
//   registry/HKEY_LOCAL_MACHINE.db, registry/HKEY_CLASSES_ROOT.db,
//   registry/HKEY_CURRENT_USER/<user>.db   the registry store
//   drive_c/                               drive C:
//   bases.lock                             the lock of the operations that
//                                          change bases (platform/bases_lock.h)
// Drive Z: is "/", as under Wine.
//
// Default root: /var/lib/zexedbase for root (uid 0), otherwise
// <home>/.local/share/zexedbase, with the home folder taken from the user
// database (the component reads no environment variable).
//
// On Windows there is nothing to choose: SetRoot does nothing and Root
// answers an empty string.
#pragma once

#include <string>

namespace zx::platform {

// Chooses the root for the rest of the process; open registry handles of the
// previous root become invalid. A host program calls it before creating any
// object; the tools and tests call it from their --root option or sandbox.
void SetRoot(const std::string& folder);
std::string Root();
std::string DefaultRoot();

// The name under which HKEY_CURRENT_USER is kept: the POSIX user's login name.
std::string CurrentUserName();

// Whether a root can be chosen at all: true on Linux, false on Windows.
bool RootIsSelectable();

}  // namespace zx::platform
