// Statuses in words, for the tools' messages: the same words on both builds
// for every status the component and its platform answer, with the number
// after them ("the disk is full (0x80070070)").
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform {

// An HRESULT: a Win32 error carried as one (facility 7) reads as that error.
std::string StatusText(HRESULT status);

// A Win32 error number, as the registry and file calls return them.
std::string ErrorText(LONG error);

// The platform's own words for a status outside the table; empty when it
// has none (Linux).
std::string SystemStatusWords(HRESULT status);

}  // namespace zx::platform
