// A direction's general dictionary kept aside while it is replaced: the
// file "gendict.<prefix>" is renamed "gendict.<prefix>.previous" until the
// registry describes the new one. A change that ended before it was done
// leaves it there; the direction's next change, and the machine check's
// repair, settle it the same way.
#pragma once

#include <string>

#include "platform/com.h"
#include "platform/files.h"

namespace zx::objects {

// The name kept aside for the dictionary file `target`.
std::string GenDictAside(const std::string& target);

// Settles what was kept aside for `target`: with no dictionary in its place
// it comes back; beside one, which of the two the registry describes cannot
// be told, so it is moved whole into the folder `lostFolder` (made when
// missing) as "<base identifier> gendict.<prefix> (previous N)" ("System"
// for the system base, whose identifier is empty), N the first number free;
// never deleted. S_OK, also when nothing was kept aside, or the failure;
// `where`, when given, receives where it went (empty when nothing moved).
HRESULT SettleGenDictAside(platform::FileSystem& files, const std::string& lostFolder, const std::string& baseUuid,
                           const std::string& target, std::string* where = nullptr);

}  // namespace zx::objects
