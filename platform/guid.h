// New identifiers for bases, and their text in the registry's form.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform {

// A new random GUID; a failure status when none can be made.
HRESULT NewGuid(GUID* guid);

// The GUID as the registry names keys by it: braces, upper-case hexadecimal
// digits and hyphens, 38 characters ("{0123ABCD-4567-89EF-ABCD-EF0123456789}").
// Empty when the text cannot be made.
std::string GuidToString(const GUID& guid);

}  // namespace zx::platform
