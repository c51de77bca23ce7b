// Console output of the tools: bytes written as they are, so that both
// builds print the same UTF-8 text with the same line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zx::platform {

void UseBinaryStandardStreams();

// Readies a console for the tool's UTF-8 output: on Windows the console
// takes UTF-8 (code page 65001) and, where it can, acts on the terminal
// escapes the progress bar uses (virtual-terminal mode); both are given back
// as they were when the program ends. Nothing to do on POSIX terminals.
void PrepareConsole();

// Whether standard error is a terminal that acts on escapes such as ESC [ K
// (erase to the end of the line); a bar drawn without them otherwise.
bool StandardErrorTakesEscapes();

// The width in characters of the terminal standard output goes to; 0 when
// it is no terminal or the width cannot be told.
int TerminalWidth();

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
