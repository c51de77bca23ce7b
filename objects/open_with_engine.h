// The conversation with the dictionary engine.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::objects {

// Opens the general dictionary file through the engine and answers the text
// the engine reports for it (the text at offset 6 of the information
// block). nLicNumb reaches the engine unchanged. Throws EngineFailure when
// the engine is not registered or refuses the file.
std::string OpenWithEngine(const std::string& file, LONG nLicNumb);

}  // namespace zx::objects
