// The conversation with the dictionary engine.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::objects {

// Opens the general dictionary file through the engine and answers the text
// the engine reports for it (the text at offset 6 of the information
// block). nLicNumb reaches the engine unchanged. Throws EngineFailure when
// the engine is not registered or refuses the file, a Failure with
// HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION) when the path or the
// title has no exact form in the system code page.
std::string OpenWithEngine(const std::string& file, LONG nLicNumb);

}  // namespace zx::objects
