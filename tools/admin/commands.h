// The administration tool's commands. Each command group lives in a file of
// its own and registers itself with ZX_COMMAND; main.cpp parses the global
// options and dispatches on the first word.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zx::tool {

struct Invocation {
  std::vector<std::string> args;  // the words after the command's name
  std::ostream* out;
  std::ostream* err;
};

// Returns the process exit code: 0 success, 1 failure, 2 wrong usage.
using CommandFunction = std::function<int(const Invocation&)>;

struct Command {
  std::string name;   // first word, e.g. "list", "reg", "cfb"
  std::string usage;  // one or more lines for the help text
  CommandFunction run;
};

std::vector<Command>& Commands();

struct CommandRegistration {
  explicit CommandRegistration(Command command) { Commands().push_back(std::move(command)); }
};

}  // namespace zx::tool

#define ZX_CONCAT_INNER(a, b) a##b
#define ZX_CONCAT(a, b) ZX_CONCAT_INNER(a, b)
#define ZX_COMMAND(name, usage, function) \
  static ::zx::tool::CommandRegistration ZX_CONCAT(zxCommand, __LINE__)({name, usage, function})
