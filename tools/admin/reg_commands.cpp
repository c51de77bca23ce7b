// zexedbase reg import FILE and zexedbase reg export KEY FILE: registry files
// in the editor's text format, into and out of the build's registry.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/console.h"
#include "platform/platform_root.h"
#include "tools/admin/commands.h"
#include "tools/admin/storage_path.h"
#include "tools/regfile/reg_file.h"

namespace zx::tool {
namespace {

bool HasDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The file layer takes Windows paths: a path given the host's way (relative,
// or a POSIX path) becomes absolute, and a POSIX one is reached through Z:,
// which is "/" on Linux and under Wine alike.
std::string FilePath(const std::string& argument) {
  if (HasDriveLetter(argument)) return argument;
  std::error_code ignored;
  std::string path = HostPathText(std::filesystem::absolute(HostPath(argument), ignored));
  if (path.empty()) path = argument;
  if (path.front() == '/') {
    path.insert(0, "Z:");
    for (char& c : path)
      if (c == '/') c = '\\';
  }
  return path;
}

// "zexedbase: SUBJECT: line N: message".
int Fail(const Invocation& call, const std::string& subject, const regfile::RegError& error) {
  *call.err << "zexedbase: " << subject << ": " << platform::ToUtf8(regfile::Describe(error)) << "\n";
  return 1;
}

struct RegArguments {
  std::string file;
  std::string key;
  bool quiet = false;
};

int Import(const Invocation& call, const RegArguments& parsed) {
  // A registry file is often the first thing put into a new root: said, so
  // that a mistyped --root does not go unseen.
  std::error_code error;
  const bool newRoot = platform::RootIsSelectable() && !std::filesystem::exists(platform::Root(), error);
  regfile::RegError failure;
  if (!regfile::ImportRegFile(FilePath(parsed.file), &failure)) return Fail(call, parsed.file, failure);
  if (newRoot) *call.err << "zexedbase: the root " << platform::Root() << " did not exist; it is made\n";
  if (!parsed.quiet) *call.out << "imported " << parsed.file << "\n";
  return 0;
}

int Export(const Invocation& call, const RegArguments& parsed) {
  regfile::RegError error;
  if (!regfile::ExportRegFile(parsed.key, FilePath(parsed.file), &error)) return Fail(call, "reg export", error);
  *call.out << "exported " << parsed.key << " to " << parsed.file << "\n";
  return 0;
}

CommandFunction SetUpReg(CLI::App& app) {
  app.require_subcommand(1, 1);
  auto parsed = std::make_shared<RegArguments>();
  CLI::App* import = app.add_subcommand(
      "import", "apply a registry file (REGEDIT4 or version 5.00; UTF-16LE, UTF-8 or ANSI); a malformed file "
                "changes nothing");
  SetUsage(*import, "reg import FILE [--quiet]");
  import->add_option("FILE", parsed->file, "the registry file")->required();
  import->add_flag("--quiet", parsed->quiet, "nothing on standard output; failures are still told");
  CLI::App* exported = app.add_subcommand("export", "write KEY and its subtree as a version 5.00 file (UTF-16LE)");
  SetUsage(*exported, "reg export KEY FILE");
  exported->add_option("KEY", parsed->key, "as the registry editor writes it, e.g. HKEY_LOCAL_MACHINE\\Software")
      ->required();
  exported->add_option("FILE", parsed->file, "the registry file to write")->required();
  return [parsed, import](const Invocation& call) {
    return import->parsed() ? Import(call, *parsed) : Export(call, *parsed);
  };
}

}  // namespace

ZX_COMMAND("reg", kFilesGroup, "registry files: import, export", "reg import FILE [--quiet]\nreg export KEY FILE", SetUpReg);

}  // namespace zx::tool
