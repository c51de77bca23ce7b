#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/strings.h"

namespace zx::platform {
namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

UINT savedOutputCodePage = 0;
DWORD savedErrorMode = 0;
bool errorModeChanged = false;
bool escapesTaken = false;

// The console is shared with the shell that started the tool: it gets its
// code page and mode back.
void RestoreConsole() {
  if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
  if (errorModeChanged) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), savedErrorMode);
}

}  // namespace

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void PrepareConsole() {
  const UINT codePage = GetConsoleOutputCP();
  const bool console = codePage != 0;  // 0: the process has no console
  if (console && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) savedOutputCodePage = codePage;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (_isatty(_fileno(stderr)) && GetConsoleMode(error, &mode)) {
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
      escapesTaken = true;
    } else if (SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      savedErrorMode = mode;
      errorModeChanged = true;
      escapesTaken = true;
    }
  }
  if (savedOutputCodePage != 0 || errorModeChanged) std::atexit(RestoreConsole);
}

bool StandardErrorTakesEscapes() { return escapesTaken; }

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(FromUtf16(reinterpret_cast<const char16_t*>(words[i])));
  LocalFree(words);
  return out;
}

int TerminalWidth() {
  if (!_isatty(_fileno(stdout))) return 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace zx::platform
