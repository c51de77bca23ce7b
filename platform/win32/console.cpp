#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <windows.h>
#include <shellapi.h>

#include "platform/console.h"
#include "platform/strings.h"

namespace zx::platform {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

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

}  // namespace zx::platform
