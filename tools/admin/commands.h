// The administration tool's commands. Each command group lives in a file of
// its own and registers its commands with ZX_COMMAND: a command declares its
// arguments and options on its own parser (CLI11) and answers the function
// that runs it once they are parsed. main.cpp parses the command line and
// runs the one command given.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zx::tool {

// As a shell reports a command ended by Ctrl-C.
inline constexpr int kStoppedExit = 130;

struct Invocation {
  std::ostream* out;
  std::ostream* err;
  const CLI::App* app = nullptr;  // the command's parser (for usage errors found after parsing)
};

// Returns the process exit code: 0 success, 1 failure, 2 wrong usage, and
// kStoppedExit for a command stopped by the user (Ctrl-C) part of the way.
using CommandFunction = std::function<int(const Invocation&)>;
// Declares the command's arguments and options on app; answers what runs the
// command with the values parsed into them.
using CommandSetUp = std::function<CommandFunction(CLI::App& app)>;

struct Command {
  std::string name;     // first word, e.g. "list", "reg", "cfb"
  std::string group;    // the heading it is listed under
  std::string summary;  // one line for the list of commands
  std::string usage;    // the synopsis after "zexedbase ", one line per form
  CommandSetUp setUp;
};

std::vector<Command>& Commands();

struct CommandRegistration {
  explicit CommandRegistration(Command command) { Commands().push_back(std::move(command)); }
};

// The groups of the list of commands, in the order they are listed.
inline constexpr const char* kBasesGroup = "Bases";
inline constexpr const char* kDirectionsGroup = "Directions";
inline constexpr const char* kArchivesGroup = "Archives";
inline constexpr const char* kUsersGroup = "Users";
inline constexpr const char* kMachineGroup = "Machine";
inline constexpr const char* kFilesGroup = "Registry and compound files";

// The synopsis of a parser's command, for its help and its usage errors
// (nested commands such as "cfb pack" set their own).
void SetUsage(const CLI::App& app, std::string usage);
const std::string& UsageOf(const CLI::App& app);
// The command's words as typed: "add", "cfb pack".
std::string CommandPath(const CLI::App& app);

// Tells a mistake in the command line found after parsing, in the form the
// parser's own are told (what is wrong, the usage, where help is); answers
// the exit code 2.
int UsageError(const Invocation& call, const std::string& message);

}  // namespace zx::tool

#define ZX_CONCAT_INNER(a, b) a##b
#define ZX_CONCAT(a, b) ZX_CONCAT_INNER(a, b)
#define ZX_COMMAND(name, group, summary, usage, setUp) \
  static ::zx::tool::CommandRegistration ZX_CONCAT(zxCommand, __LINE__)({name, group, summary, usage, setUp})
