// zexedbase reg import FILE and zexedbase reg export KEY FILE: registry files
// in the editor's text format, into and out of the build's registry.
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/console.h"
#include "tools/admin/commands.h"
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
  std::string path = std::filesystem::absolute(argument, ignored).string();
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

int Usage(const Invocation& call) {
  *call.err << "usage: zexedbase reg import FILE\n"
               "       zexedbase reg export KEY FILE   (KEY as the registry editor writes it,\n"
               "                                        e.g. HKEY_LOCAL_MACHINE\\Software\\Corvane)\n";
  return 2;
}

int Reg(const Invocation& call) {
  const auto& args = call.args;
  if (args.size() == 2 && args[0] == "import") {
    regfile::RegError error;
    if (!regfile::ImportRegFile(FilePath(args[1]), &error)) return Fail(call, args[1], error);
    *call.out << "imported " << args[1] << "\n";
    return 0;
  }
  if (args.size() == 3 && args[0] == "export") {
    regfile::RegError error;
    if (!regfile::ExportRegFile(args[1], FilePath(args[2]), &error)) return Fail(call, "reg export", error);
    *call.out << "exported " << args[1] << " to " << args[2] << "\n";
    return 0;
  }
  return Usage(call);
}

}  // namespace

ZX_COMMAND("reg",
           "  reg import FILE         apply a registry file (REGEDIT4 or version 5.00; UTF-16LE,\n"
           "                          UTF-8 or ANSI); a malformed file changes nothing\n"
           "  reg export KEY FILE     write KEY and its subtree as a version 5.00 file (UTF-16LE)\n",
           Reg);

}  // namespace zx::tool
