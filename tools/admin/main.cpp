// zexedbase: the administration tool of the catalogue of dictionary bases.
//
//   zexedbase [--root DIR] COMMAND ARGS...
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/platform_root.h"
#include "tools/admin/commands.h"

namespace zx::tool {

// The list is a local static, built on the first call, so code that runs during the static
// initialisation of another source file can already add to it. The reference is to the one shared
// list.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

void PrintUsage(std::ostream& out) {
  out << "usage: zexedbase [--root DIR] COMMAND ARGS...\n"
         "  --root DIR   the platform root holding the registry store and drives (Linux;\n"
         "               default " << platform::DefaultRoot() << ")\n"
         "commands:\n";
  // Usage texts are joined without a separator, so each must end in its own newline.
  for (const Command& command : Commands()) out << command.usage;
}

}  // namespace
}  // namespace zx::tool

int main(int argc, char** argv) {
  using namespace zx::tool;
  zx::platform::UseBinaryStandardStreams();
  std::vector<std::string> words(argv + 1, argv + argc);
  std::size_t at = 0;
  // Options are read only ahead of the command name. For "--root /srv users --json", at moves from
  // 0 to 2, the name is "users" and "--json" goes to the command. A "--root" with no word after it
  // ends up as an unknown option.
  while (at < words.size() && words[at].rfind("--", 0) == 0) {
    if (words[at] == "--root" && at + 1 < words.size()) {
      if (zx::platform::RootIsSelectable()) {
        zx::platform::SetRoot(words[at + 1]);
      } else {
        std::cerr << "zexedbase: --root has no effect on Windows; the machine's registry and drives are used\n";
      }
      at += 2;
    } else if (words[at] == "--help") {
      PrintUsage(std::cout);
      return 0;
    } else {
      std::cerr << "zexedbase: unknown option " << words[at] << "\n";
      PrintUsage(std::cerr);
      return 2;
    }
  }
  if (at >= words.size()) {
    PrintUsage(std::cerr);
    return 2;
  }
  const std::string name = words[at];
  for (const Command& command : Commands()) {
    if (command.name == name) {
      Invocation call{std::vector<std::string>(words.begin() + static_cast<long>(at) + 1, words.end()), &std::cout,
                      &std::cerr};
      // Each command reports its own failures; this is the last word on any
      // it did not foresee, so that the tool never aborts.
      try {
        // The command's own result becomes the exit code. Exit code 1 below is reached only after
        // a caught exception, and 2 stands for a wrong command line.
        return command.run(call);
      } catch (const std::bad_alloc&) {
        std::cerr << "zexedbase: " << name << " failed: out of memory\n";
      } catch (const std::exception& error) {
        std::cerr << "zexedbase: " << name << " failed: " << error.what() << "\n";
      }
      return 1;
    }
  }
  std::cerr << "zexedbase: unknown command " << name << "\n";
  PrintUsage(std::cerr);
  return 2;
}
