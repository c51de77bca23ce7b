// Element names: what the format allows, and the order of the directory
// (length first, then the names upper-cased code unit by code unit with the
// Unicode simple mapping).
#pragma once

#include <string>
#include <string_view>

#include "platform/com.h"

namespace zx::compound {

// S_OK for a name that may be stored; STG_E_INVALIDNAME for null, empty,
// longer than 31 units, or holding one of \ / : !
HRESULT CheckName(const OLECHAR* name);

// The directory's order: <0, 0, >0. Names equal under it are the same name.
int CompareNames(std::u16string_view a, std::u16string_view b);

std::u16string NameOf(const OLECHAR* name);

}  // namespace zx::compound
