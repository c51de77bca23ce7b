// What went wrong with a registry file: the line it was found on (0 when it
// concerns no line, such as a file that cannot be opened) and a message.
#pragma once

#include <string>

namespace zx::regfile {

struct RegError {
  int line = 0;
  std::string message;
};

// "line 12: message", or the message alone when there is no line.
std::string Describe(const RegError& error);

}  // namespace zx::regfile
