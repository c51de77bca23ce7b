// zexedbase: the administration tool of the catalogue of dictionary bases.
//
//   zexedbase [--root DIR] COMMAND ARGS...
#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/platform_root.h"
#include "tools/admin/catalogue_sessions.h"
#include "tools/admin/commands.h"

#ifndef ZX_VERSION
#define ZX_VERSION "unknown"
#endif

namespace zx::tool {

// The list is a local static, built on the first call, so code that runs during the static
// initialisation of another source file can already add to it. The reference is to the one shared
// list.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

std::map<const CLI::App*, std::string>& Usages() {
  static std::map<const CLI::App*, std::string> usages;
  return usages;
}

}  // namespace

void SetUsage(const CLI::App& app, std::string usage) { Usages()[&app] = std::move(usage); }

const std::string& UsageOf(const CLI::App& app) {
  static const std::string none = "COMMAND ARGS...";
  const auto found = Usages().find(&app);
  return found == Usages().end() ? none : found->second;
}

std::string CommandPath(const CLI::App& app) {
  std::string path;
  for (const CLI::App* at = &app; at && at->get_parent(); at = at->get_parent())
    path = at->get_name() + (path.empty() ? "" : " " + path);
  return path;
}

namespace {

// "usage: zexedbase FORM", one line per form of the synopsis.
std::string UsageLines(const CLI::App& app) {
  std::string lines;
  std::string forms = UsageOf(app);
  std::size_t start = 0;
  while (start <= forms.size()) {
    std::size_t end = forms.find('\n', start);
    if (end == std::string::npos) end = forms.size();
    if (end > start) lines += std::string(lines.empty() ? "usage: " : "       ") + "zexedbase " +
                              forms.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return lines;
}

// CLI11's help with the tool's own synopsis lines.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(34); }
  std::string make_usage(const CLI::App* app, std::string) const override { return UsageLines(*app); }
  // The synopsis tells what an argument is; the list adds only whether it
  // may be left out.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (!option->get_positional()) return CLI::Formatter::make_option_opts(option);
    return option->get_required() ? std::string() : " (optional)";
  }
};

// The command the parser went deepest into (the tool itself when none).
const CLI::App* Deepest(const CLI::App& app) {
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  return at;
}

void TellUsageError(std::ostream& err, const CLI::App& app, const std::string& message) {
  const std::string path = CommandPath(app);
  err << "zexedbase" << (path.empty() ? "" : " " + path) << ": " << message << "\n"
      << UsageLines(app) << "see zexedbase " << (path.empty() ? "" : path + " ") << "--help\n";
}

// The order of the list of commands: by group, then as people use them.
int Rank(const Command& command) {
  static const char* const groups[] = {kBasesGroup, kDirectionsGroup, kArchivesGroup,
                                       kUsersGroup, kMachineGroup,     kFilesGroup};
  static const char* const names[] = {"list",    "show",        "add",     "rename",  "move",
                                      "remove",  "add-direction", "remove-direction", "set-gendict",
                                      "save",    "load",        "inspect", "deliver", "load-user-bases",
                                      "users",   "check",       "backup",  "restore", "register-server",
                                      "reg",     "cfb"};
  int group = static_cast<int>(std::size(groups));
  for (std::size_t i = 0; i < std::size(groups); ++i)
    if (command.group == groups[i]) group = static_cast<int>(i);
  int name = static_cast<int>(std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (command.name == names[i]) name = static_cast<int>(i);
  return group * 100 + name;
}

// A mistake the parser found, told in the tool's words where it has its own.
std::string InWords(const CLI::App& app, const CLI::App& at, const CLI::ParseError& error) {
  // An unknown option is told first, whatever else is wrong: it is most
  // often why the rest did not fit.
  const std::vector<std::string> extras = app.remaining(true);
  for (const std::string& word : extras)
    if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])))
      return "unknown option " + word;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && !extras.empty())
    return (&at == &app ? "unknown command " : "unexpected argument ") + extras.front();
  // "--user: 1 required USER missing": an option given without its value.
  static const std::regex missingValue(R"(^(-[-\w]+): \d+ required (\S+) missing$)");
  std::smatch match;
  const std::string text = error.what();
  if (std::regex_match(text, match, missingValue)) return match[1].str() + " needs a value (" + match[2].str() + ")";
  return text;
}

std::string RootHelp() {
  if (!platform::RootIsSelectable())
    return "ignored on Windows: the machine's own registry and drives are used";
  return "the platform root holding the registry store and the drives (default: $ZEXEDBASE_ROOT when set, else "
         "/var/lib/zexedbase for root and ~/.local/share/zexedbase for everyone else)";
}

// The --root option, the last one given holding (a script may add its own
// to a command line).
CLI::Option* AddRootOption(CLI::App& app, std::string& root) {
  CLI::Option* rootOption = app.add_option("--root", root, RootHelp())
                                ->type_name("DIR")
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  rootOption->check(CLI::Validator(
      [](std::string& value) { return value.empty() ? std::string("the root must not be empty") : std::string(); },
      "", ""));
  if (platform::RootIsSelectable()) rootOption->envname("ZEXEDBASE_ROOT");
  return rootOption;
}

// The commands in the order the help lists them, each with what runs it.
std::map<const CLI::App*, CommandFunction> AddCommands(CLI::App& app) {
  std::vector<Command> commands = Commands();
  std::stable_sort(commands.begin(), commands.end(),
                   [](const Command& a, const Command& b) { return Rank(a) < Rank(b); });
  std::map<const CLI::App*, CommandFunction> runners;
  for (const Command& command : commands) {
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    sub->group(command.group);
    SetUsage(*sub, command.usage);
    runners[sub] = command.setUp(*sub);
  }
  return runners;
}

// zexedbase help COMMAND...: the help of the command those words name.
int ShowHelpOf(const CLI::App& app, const CLI::App& help, const std::vector<std::string>& words) {
  const CLI::App* about = &app;
  for (const std::string& word : words) {
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : about->get_subcommands([](const CLI::App*) { return true; }))
      if (sub->get_name() == word) next = sub;
    if (!next) {
      TellUsageError(std::cerr, help, "no command " + word);
      return 2;
    }
    about = next;
  }
  std::cout << about->help();
  return 0;
}

// Runs the command parsed. Each command reports its own failures; this is
// the last word on any it did not foresee, so that the tool never aborts.
int RunCommand(const CLI::App& app, const CLI::App& command,
               const std::map<const CLI::App*, CommandFunction>& runners) {
  Invocation call{&std::cout, &std::cerr, Deepest(app)};
  int code = 1;
  try {
    code = runners.at(&command)(call);
  } catch (const std::bad_alloc&) {
    std::cerr << "zexedbase: " << command.get_name() << " failed: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "zexedbase: " << command.get_name() << " failed: " << error.what() << "\n";
  }
  // The catalogues' last moment, the edit user's entry with it.
  return EndCatalogues(code, std::cerr);
}

int Run(int argc, char** argv) {
  CLI::App app("The administration tool of the catalogue of dictionary bases.", "zexedbase");
  app.formatter(std::make_shared<HelpFormatter>());
  // A path such as /tmp/x is an argument on every system, never an option.
  app.allow_windows_style_options(false);
  // One command; options of the tool itself are taken after it too.
  app.require_subcommand(0, 1);
  app.fallthrough();
  SetUsage(app, "[--root DIR] COMMAND ARGS...");
  app.set_version_flag("--version", "zexedbase " ZX_VERSION, "the tool's version");

  std::string root;
  CLI::Option* rootOption = AddRootOption(app, root);
  const std::map<const CLI::App*, CommandFunction> runners = AddCommands(app);

  std::vector<std::string> helpWords;
  CLI::App* help = app.add_subcommand("help", "the help of the tool or of one command");
  help->group("Help");
  help->add_option("COMMAND", helpWords, "a command's words, e.g. save or cfb pack");
  SetUsage(*help, "help [COMMAND...]");
  // Set last: a command's parser takes over its parent's footer when made.
  app.footer("See zexedbase COMMAND --help (or zexedbase help COMMAND) for a command's arguments.\n"
             "Exit codes: 0 success, 1 a refusal or failure (with a message), 2 wrong usage.");


  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    const CLI::App* at = Deepest(app);
    TellUsageError(std::cerr, *at, InWords(app, *at, error));
    return 2;
  }

  if (rootOption->count() > 0) {
    if (platform::RootIsSelectable()) {
      platform::SetRoot(root);
    } else {
      std::cerr << "zexedbase: --root has no effect on Windows; the machine's registry and drives are used\n";
    }
  }

  if (help->parsed()) return ShowHelpOf(app, *help, helpWords);
  if (app.get_subcommands().empty()) {
    TellUsageError(std::cerr, app, "no command given");
    return 2;
  }
  const CLI::App* command = app.get_subcommands().front();
  return RunCommand(app, *command, runners);
}

}  // namespace

int UsageError(const Invocation& call, const std::string& message) {
  TellUsageError(*call.err, *call.app, message);
  return 2;
}

}  // namespace zx::tool

int main(int argc, char** argv) {
  zx::platform::UseBinaryStandardStreams();
  zx::platform::PrepareConsole();
  // The arguments as UTF-8: on Windows argv holds them in the ANSI code
  // page, with "?" for every character it lacks.
  std::vector<std::string> words = zx::platform::CommandLineWords(argc, argv);
  std::vector<char*> utf8;
  static char name[] = "zexedbase";
  utf8.push_back(argc > 0 && argv[0] ? argv[0] : name);
  for (std::string& word : words) utf8.push_back(word.data());
  utf8.push_back(nullptr);
  return zx::tool::Run(static_cast<int>(words.size() + 1), utf8.data());
}
