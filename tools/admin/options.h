// The arguments and options that many commands take, declared alike in every
// command so that each reads them the same way.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace zx::tool {

// BASE as every command reads it (catalogue_view.h tells how).
struct BaseArgument {
  std::string text;
  bool byName = false;  // --name: BASE is a name even when it is a number
};

// The positional BASE and the flag --name.
void AddBaseArgument(CLI::App& app, BaseArgument& base);

// --user USER: the user a command works in edit mode for; the login name
// unless given. An empty user name is refused.
CLI::Option* AddUserOption(CLI::App& app, std::string& user, const std::string& help);

// A validator refusing an empty value, naming what it is.
CLI::Validator NotEmpty(const std::string& what);

}  // namespace zx::tool

namespace zx::tool {

// How a command that makes or changes something tells what it did.
struct ReportOptions {
  bool json = false;   // --json: one JSON object instead of the text
  bool quiet = false;  // --quiet: nothing on standard output (failures are still told)
};

// --json and --quiet, which exclude each other.
void AddReportOptions(CLI::App& app, ReportOptions& report);

// A base's name as the commands that name bases take it: refused, with the
// reason, when it is empty or made only of digits (which every command
// would read as a position). Empty when the name will do.
std::string NameRefusal(const std::string& name);

}  // namespace zx::tool
