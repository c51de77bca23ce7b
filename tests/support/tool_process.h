// Running the administration tool as a process from a test. The test
// program's tests.cmake defines ZX_TOOL_PATH as the tool's file.
#pragma once

#include <string>

#include "platform/platform_root.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace zx::test {

inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// The tool's command line up to its command words: on Linux in this test
// program's platform root, under Wine the tool's Linux path reached through Z:.
inline std::string ToolCommand() {
  const std::string path = ZX_TOOL_PATH;
#if defined(_WIN32)
  std::string windows = "Z:";
  for (char c : path) windows += c == '/' ? '\\' : c;
  return Quote(windows);
#else
  return Quote(path) + " --root " + Quote(platform::Root());
#endif
}

// The exit code within what std::system answers.
inline int ExitCode(int status) {
#if defined(_WIN32)
  return status;
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

}  // namespace zx::test
