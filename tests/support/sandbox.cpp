/*
 * Gives the test program a registry and folders of its own and empties them on request.
 * InstallSandbox must run first, as it sets the base path that the other functions build on, and
 * it ends by making the first fresh machine. On Linux a fresh machine is a new numbered root
 * folder handed to platform::SetRoot; on Windows it is a pair of emptied scratch keys put in place
 * of the two predefined roots. MachineRoots lifts that replacement for a while, and RemoveSandbox
 * ends it.
 */
#include "tests/support/sandbox.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com.h"
#include "platform/files.h"
#include "platform/platform_root.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace zx::test {
namespace {

namespace fs = std::filesystem;

std::string sandboxBase;  // native path of the program's sandbox
std::atomic<int> generation{0};

// Drive Z: stands for the root of the POSIX file system: "/tmp/a" becomes "Z:\tmp\a".
std::string ToWindowsPath(const std::string& posix) {
  std::string out = "Z:";
  for (char c : posix) out += (c == '/') ? '\\' : c;
  return out;
}

#if defined(_WIN32)
HKEY machineOverride = nullptr;
HKEY userOverride = nullptr;
std::string scratchKey;

// The overrides are lifted before the scratch keys are touched. Otherwise HKEY_CURRENT_USER would
// still mean the old scratch key, and the new ones would be made inside it.
void OverrideRoots() {
  if (machineOverride) RegCloseKey(machineOverride);
  if (userOverride) RegCloseKey(userOverride);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegDeleteTreeA(HKEY_CURRENT_USER, scratchKey.c_str());
  RegCreateKeyExA(HKEY_CURRENT_USER, (scratchKey + "\\HKLM").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &machineOverride, nullptr);
  RegCreateKeyExA(HKEY_CURRENT_USER, (scratchKey + "\\HKCU").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &userOverride, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, machineOverride);
  RegOverridePredefKey(HKEY_CURRENT_USER, userOverride);
}
#endif

std::string ScratchNative() { return sandboxBase + "/scratch"; }

}  // namespace

std::string RunName() {
#if defined(_WIN32)
  return "run" + std::to_string(GetCurrentProcessId());
#else
  return "run" + std::to_string(getpid());
#endif
}

void InstallSandbox() {
#if defined(_WIN32)
  const std::string id = std::to_string(GetCurrentProcessId());
  sandboxBase = "C:\\zxtest\\" + id;
  scratchKey = "Software\\ZexedbaseTests\\" + id;
  fs::create_directories(sandboxBase);
#else
  std::string pattern = (fs::temp_directory_path() / "zxtest-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the name of the folder it made.
  if (!mkdtemp(pattern.data())) std::abort();
  sandboxBase = pattern;
#endif
  FreshMachine();
}

void RemoveSandbox() {
#if defined(_WIN32)
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  if (machineOverride) RegCloseKey(machineOverride);
  if (userOverride) RegCloseKey(userOverride);
  RegDeleteTreeA(HKEY_CURRENT_USER, scratchKey.c_str());
#endif
  // With an error code, remove_all reports a failure there and does not throw while the program is
  // ending.
  std::error_code ignored;
  fs::remove_all(sandboxBase, ignored);
}

// The override handles stay open meanwhile, so the destructor can put the same scratch keys back
// with their contents.
MachineRoots::MachineRoots() {
#if defined(_WIN32)
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
#endif
}

MachineRoots::~MachineRoots() {
#if defined(_WIN32)
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, machineOverride);
  RegOverridePredefKey(HKEY_CURRENT_USER, userOverride);
#endif
}

void FreshMachine() {
  std::error_code ignored;
#if defined(_WIN32)
  OverrideRoots();
  fs::remove_all(ScratchNative(), ignored);
#else
  // A new root each time: the old store's handles are invalidated by SetRoot.
  const std::string root = sandboxBase + "/root" + std::to_string(++generation);
  // On the first call this names "root0", which was never made; remove_all takes a missing path as
  // nothing to do.
  fs::remove_all(sandboxBase + "/root" + std::to_string(generation - 1), ignored);
  fs::remove_all(ScratchNative(), ignored);
  fs::create_directories(root + "/drive_c");
  platform::SetRoot(root);
#endif
  fs::create_directories(ScratchNative());
}

std::string ScratchFolderNative() { return ScratchNative(); }

std::string ScratchFolder() {
#if defined(_WIN32)
  return ScratchNative();
#else
  return ToWindowsPath(ScratchNative());
#endif
}

std::string SourcePath(const std::string& relative) {
  std::string source = ZX_SOURCE_DIR;
  std::string path = ToWindowsPath(source) + "\\" + relative;
  // Both parts may come with forward slashes: with the source in "/src", "sample/a.reg" gives
  // "Z:\src\sample\a.reg".
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace zx::test
