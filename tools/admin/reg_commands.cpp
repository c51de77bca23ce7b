// zexedbase reg import FILE and zexedbase reg export KEY FILE: registry files
// in the editor's text format, into and out of the build's registry.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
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
  std::string view = "32";  // of HKEY_LOCAL_MACHINE\Software: the catalogue's, unless told
};

platform::RegistryView ViewOf(const RegArguments& parsed) {
  return parsed.view == "64" ? platform::RegistryView::k64Bit : platform::RegistryView::k32Bit;
}

// What the output says of the view: HKEY_LOCAL_MACHINE\Software has two on
// 64-bit Windows, one on Linux.
std::string ViewWords(const RegArguments& parsed) {
#if defined(_WIN32)
  return " (HKEY_LOCAL_MACHINE\\Software: " + parsed.view + "-bit view)";
#else
  (void)parsed;
  return std::string();
#endif
}

int Import(const Invocation& call, const RegArguments& parsed) {
  // A registry file is often the first thing put into a new root: said, so
  // that a mistyped --root does not go unseen.
  std::error_code error;
  const bool newRoot = platform::RootIsSelectable() && !std::filesystem::exists(platform::Root(), error);
  regfile::RegError failure;
  if (!regfile::ImportRegFile(platform::SystemRegistry(ViewOf(parsed)), platform::SystemFileSystem(),
                              FilePath(parsed.file), &failure))
    return Fail(call, parsed.file, failure);
  if (newRoot) *call.err << "zexedbase: the root " << platform::Root() << " did not exist; it is made\n";
  if (!parsed.quiet) *call.out << "imported " << parsed.file << ViewWords(parsed) << "\n";
  return 0;
}

int Export(const Invocation& call, const RegArguments& parsed) {
  regfile::RegError error;
  if (!regfile::ExportRegFile(platform::SystemRegistry(ViewOf(parsed)), platform::SystemFileSystem(), parsed.key,
                              FilePath(parsed.file), &error))
    return Fail(call, "reg export", error);
  *call.out << "exported " << parsed.key << ViewWords(parsed) << " to " << parsed.file << "\n";
  return 0;
}

// --view of both subcommands.
void AddViewOption(CLI::App& command, RegArguments& parsed) {
  command
      .add_option("--view", parsed.view,
                  "the view of HKEY_LOCAL_MACHINE\\Software on 64-bit Windows, as regedit /reg:32 and /reg:64: "
                  "32 (the default) holds the catalogue's keys for both bitnesses; Linux has one view")
      ->check(CLI::IsMember({"32", "64"}));
}

CommandFunction SetUpReg(CLI::App& app) {
  app.require_subcommand(1, 1);
  auto parsed = std::make_shared<RegArguments>();
  CLI::App* import = app.add_subcommand(
      "import", "apply a registry file (REGEDIT4 or version 5.00; UTF-16LE, UTF-8 or ANSI); a malformed file "
                "changes nothing");
  SetUsage(*import, "reg import [--view 32|64] FILE [--quiet]");
  AddViewOption(*import, *parsed);
  import->add_option("FILE", parsed->file, "the registry file")->required();
  import->add_flag("--quiet", parsed->quiet, "nothing on standard output; failures are still told");
  CLI::App* exported = app.add_subcommand("export", "write KEY and its subtree as a version 5.00 file (UTF-16LE)");
  SetUsage(*exported, "reg export [--view 32|64] KEY FILE");
  AddViewOption(*exported, *parsed);
  exported->add_option("KEY", parsed->key, "as the registry editor writes it, e.g. HKEY_LOCAL_MACHINE\\Software")
      ->required();
  exported->add_option("FILE", parsed->file, "the registry file to write")->required();
  return [parsed, import](const Invocation& call) {
    return import->parsed() ? Import(call, *parsed) : Export(call, *parsed);
  };
}

}  // namespace

ZX_COMMAND("reg", kFilesGroup, "registry files: import, export", "reg import [--view 32|64] FILE [--quiet]\nreg export [--view 32|64] KEY FILE",
           SetUpReg);

}  // namespace zx::tool
