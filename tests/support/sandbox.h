// The sandbox every test program runs in, so that no test touches a real
// user's registry or files.
//
// Linux: a platform root of its own in a fresh temporary folder (registry
// store and drive C:), removed when the program ends.
// Windows (under Wine): HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER redirected to
// scratch keys of this program, and a scratch folder on C:.
#pragma once

#include <string>

namespace zx::test {

// Empties the sandbox: a registry with no keys under either root and an
// empty scratch folder. Tests that need a clean machine call it in SetUp.
void FreshMachine();

// The scratch folder of this test program as a Windows path, without a
// trailing backslash ("C:\zxtest\1234"). It exists.
std::string ScratchFolder();

// The same folder as the operating system names it (a POSIX path on Linux).
std::string ScratchFolderNative();

// A word that no other test program running on this machine has: for the
// few names a test must make outside its scratch folder (at a drive's root),
// where the same program run twice at once (under two code pages) would
// otherwise meet itself.
std::string RunName();

// A Windows path for a file of the source tree, e.g. SourcePath("sample\\machine.reg").
std::string SourcePath(const std::string& relative);

// For its own lifetime, the machine's own HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER in place of the sandbox's (Windows; on Linux the
// sandbox's store stays): for tests of where keys live in the real registry.
// They clean up what they make there.
class MachineRoots {
 public:
  MachineRoots();
  ~MachineRoots();
  MachineRoots(const MachineRoots&) = delete;
  MachineRoots& operator=(const MachineRoots&) = delete;
};

// Installs the sandbox; called once by the test main.
void InstallSandbox();
void RemoveSandbox();

}  // namespace zx::test
