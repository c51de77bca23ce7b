// The root keys a registry file may name, in the spelling the editor uses.
// The editor accepts only the full names (not HKLM, HKCU, HKCR), in any case.
#pragma once

#include <string>
#include <string_view>

#include "platform/com.h"

namespace zx::regfile {

// The root for a name compared without regard to ASCII case; false when the
// name is not one of HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
// HKEY_CLASSES_ROOT and HKEY_USERS.
bool RootFromName(std::u16string_view name, HKEY* root);

// The editor's name of a root ("HKEY_LOCAL_MACHINE"), empty for other keys.
std::u16string RootName(HKEY root);

}  // namespace zx::regfile
