// Console output of the tools: bytes written as they are, so that both
// builds print the same UTF-8 text with the same line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zx::platform {

void UseBinaryStandardStreams();

// Whether standard output goes to a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();

// The program's arguments after its name, as UTF-8: on Windows taken from
// the wide command line, since argv holds them in the ANSI code page (with
// "?" for every character it lacks).
std::vector<std::string> CommandLineWords(int argc, char** argv);

// Text of the component (UTF-8) as UTF-8 for output and JSON: text that is
// no UTF-8 has U+FFFD in place of its stray bytes.
std::string ToUtf8(std::string_view systemText);

}  // namespace zx::platform
