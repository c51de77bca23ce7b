/*
 * Picks the folder the platform layer keeps its data under: the one set by the caller, or else a
 * default that depends on the effective user. The choice is shared by all threads under one lock,
 * and changing it also drops the registry stores opened under the old one.
 */
#include "platform/platform_root.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace zx::platform {
namespace {

std::mutex rootLock;
std::string chosenRoot;  // empty: the default

std::string HomeFolder() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with a null result, so both are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/tmp";
}

}  // namespace

// Implemented by the registry store: drops every open store of the old root.
void ResetRegistryStores();

void SetRoot(const std::string& folder) {
  {
    std::lock_guard<std::mutex> guard(rootLock);
    chosenRoot = folder;
    while (chosenRoot.size() > 1 && chosenRoot.back() == '/') chosenRoot.pop_back();
  }
  // Called with rootLock released, since it is not recursive and a reset that asked for Root()
  // would deadlock.
  ResetRegistryStores();
}

std::string Root() {
  std::lock_guard<std::mutex> guard(rootLock);
  return chosenRoot.empty() ? DefaultRoot() : chosenRoot;
}

std::string DefaultRoot() {
  if (geteuid() == 0) return "/var/lib/zexedbase";
  return HomeFolder() + "/.local/share/zexedbase";
}

std::string CurrentUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "uid" + std::to_string(getuid());
}

bool RootIsSelectable() { return true; }

}  // namespace zx::platform
