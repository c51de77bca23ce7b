/*
 * Binds command-line arguments to variables the caller owns; they must outlive the parse, since
 * CLI11 writes into them only then. The name check stands apart and works on plain text.
 */
#include "tools/admin/options.h"

#include "platform/platform_root.h"

namespace zx::tool {

void AddBaseArgument(CLI::App& app, BaseArgument& base) {
  app.add_option("BASE", base.text,
                 "a position (plain decimal digits, 0 is the system base) or a name (anything else)")
      ->required();
  app.add_flag("--name", base.byName, "BASE is a name even when it is a number");
}

CLI::Validator NotEmpty(const std::string& what) {
  // CLI11 takes an empty result as acceptance and any other text as the error.
  return CLI::Validator(
      [what](std::string& value) { return value.empty() ? what + " must not be empty" : std::string(); }, "", "");
}

CLI::Option* AddUserOption(CLI::App& app, std::string& user, const std::string& help) {
  // Filled in before parsing, so it stays when --user is absent; the check below runs only on a
  // value given.
  user = platform::CurrentUserName();
  return app.add_option("--user", user, help)->type_name("USER")->check(NotEmpty("the user name"));
}

}  // namespace zx::tool

namespace zx::tool {

void AddReportOptions(CLI::App& app, ReportOptions& report) {
  CLI::Option* json = app.add_flag("--json", report.json, "what was done as one JSON object");
  CLI::Option* quiet = app.add_flag("--quiet", report.quiet, "nothing on standard output; failures are still told");
  json->excludes(quiet);
}

std::string NameRefusal(const std::string& name) {
  if (name.empty()) return "a base's name must not be empty";
  // An empty name would match here too, hence the earlier test. "007" is refused, "12a" passes.
  if (name.find_first_not_of("0123456789") == std::string::npos)
    return "a name made only of digits would read as a position: " + name;
  return {};
}

}  // namespace zx::tool
