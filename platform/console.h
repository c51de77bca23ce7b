// Console output of the tools: bytes written as they are, so that both
// builds print the same UTF-8 text with the same line ends.
#pragma once

#include <string>
#include <string_view>

namespace zx::platform {

void UseBinaryStandardStreams();

// Whether standard output goes to a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();

// Text in the system code page as UTF-8, for output and JSON.
std::string ToUtf8(std::string_view systemText);

}  // namespace zx::platform
