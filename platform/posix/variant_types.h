// What the POSIX build's VARIANT functions share about the kinds of VARIANT.
#pragma once

#include <cstddef>

#include "platform/com.h"

namespace zx::platform {

// A type the automation library accepts in a VARIANT: the known base types
// (not VT_VOID and beyond, except records), optionally by reference or as an
// array; no reference to or array of VT_EMPTY or VT_NULL.
bool IsValidVarType(VARTYPE vt);

// The size of a value that is copied bit for bit; 0 for the other types.
std::size_t FixedValueSize(VARTYPE type);

}  // namespace zx::platform
