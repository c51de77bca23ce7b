// Copying the elements of one compound file into another, for a save that
// writes a whole new file beside an old one.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::tool {

// Copies every element of from into to, storages with everything below
// them and streams byte for byte, except the direct child named skip
// (compared without regard to case, as the format compares names). The
// first failure's status.
HRESULT CopyElementsExcept(IStorage* from, IStorage* to, const std::u16string& skip);

}  // namespace zx::tool
