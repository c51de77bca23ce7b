// Running a program from a test to its end, its standard output and error
// into files, and its exit code.
#pragma once

#include <string>

#if defined(_WIN32)
#include "platform/com.h"
#else
#include <sys/types.h>

#include <vector>
#endif

namespace zx::test {

// Runs the command line to its end with its standard output and error
// written to the files (native paths, made or emptied first) and its
// standard input empty; its exit code.
//
// Linux: the line is a POSIX shell's (its quoting, its variables), run by
// /bin/sh; a run ended by a signal answers -1.
// Windows: the line is the program's own command line, its first word the
// program (quoted where it holds spaces); the program is started directly,
// with no command interpreter between, and the line reaches it whole, also
// names the ANSI code page lacks (the line is UTF-8).
//
// A program that cannot be started, or whose end cannot be waited for, is a
// failure of the running test that says why; -1 is answered then.
int RunCommandLine(const std::string& line, const std::string& outPath, const std::string& errPath);

// The bytes of the file at the native path; empty when it cannot be read.
// WriteNative makes the file or empties it first.
std::string ReadNative(const std::string& path);
void WriteNative(const std::string& path, const std::string& bytes);

#if defined(_WIN32)
// CreateProcessW of the command line (UTF-8) with the start-up information.
// Under Wine on a loaded machine a new process now and then ends before its
// start is complete (ERROR_INTERNAL_ERROR), before any code of the program
// has run: such a start is tried again, up to three starts in all, each
// retry said on standard error. Any other failure, or the last, fails the
// running test with the system's reason, and false is answered. What the
// program does once started is never retried.
bool StartProgram(const std::string& line, STARTUPINFOW& startup, bool inheritHandles, PROCESS_INFORMATION& started);

// The calling thread's last Win32 error in the system's words, with its
// number: "The system cannot find the file specified (2)".
std::string LastErrorText();
#else
// Starts the program (its path, then its arguments; no shell between)
// without waiting for it, its standard input empty and its output and
// errors written to the files (made or emptied first): the process, or -1
// after failing the running test with the reason.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath);
// Waits for a program started so to end: its exit code, or -1 when a signal
// ended it (or, failing the running test, when it cannot be waited for).
int WaitForProgram(pid_t child);
#endif

}  // namespace zx::test
