// What a machine holds that no base accounts for, or that names what it
// must not: the findings of `zexedbase check`, read from the registry (both
// roots), the bases folder and the users lists without changing anything,
// and the one step of each that `check --repair` may take because it cannot
// lose data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::tool {

// What --repair does about a finding.
enum class RepairStep {
  kNothing,               // left to a person; the finding says why
  kRemoveBaseKey,         // the base key and its subtree, saved first as a registry file in "Lost"
  kRemoveDirectionKey,    // the direction key and its subtree, saved first likewise
  kMakeDirectionFolder,   // the direction's folder made again with the system's flex file
  kCopyFlexFile,          // the system's flex file for the prefix copied into the direction's folder
  kWriteName,             // a base key without "NAME" named after its identifier
  kMoveToLost,            // the folder or file moved into the bases folder's "Lost"
  kSettleGenDict,         // a general dictionary kept aside put back, or beside one moved into "Lost"
};

struct Finding {
  std::string kind;      // e.g. "missing-folder"; stable, for scripts
  std::string what;      // one line in words
  std::string root;      // "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", or empty
  std::string uuid;      // the base's identifier, where one is concerned
  std::string name;      // the base's name, where it has one
  std::vector<std::string> paths;  // folders and files concerned
  std::vector<std::string> keys;   // registry keys concerned, as the editor names them
  RepairStep step = RepairStep::kNothing;
  std::string repair;    // what --repair does, in words

  // For the repair: the key to remove (below rootKey), the folder or file to
  // move or make (for a dictionary kept aside, the dictionary's own path),
  // the prefix and the direction's folder for a flex file.
  HKEY rootKey = nullptr;
  std::string keyPath;
  std::string target;
  std::string prefix;
};

struct MachineCheck {
  // S_OK when the machine could be read; otherwise why not (a damaged
  // registry store, no installed system), and problem says it in words.
  HRESULT status = S_OK;
  std::string problem;
  std::string basesFolder;
  std::string systemPath;  // the system's folder of flex files
  std::vector<Finding> findings;
};

// Reads the machine as it is now.
MachineCheck CheckMachine();

// Carries out one finding's step, saying on `log` what it changed in a form
// that lets a person undo it. S_OK, S_FALSE when there was nothing to do,
// or the failure.
HRESULT RepairFinding(const MachineCheck& check, const Finding& finding, std::string* log);

// The repair's undo hints are command lines to run as they are printed:
// a word quoted for the platform's shell, the tool with the root it works
// in, and the command that moves an entry back where it was.
std::string ShellWord(const std::string& text);
std::string ToolCommandLine();
std::string MoveBackCommand(const std::string& from, const std::string& to);

}  // namespace zx::tool
