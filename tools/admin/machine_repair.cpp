// The steps of `check --repair`: each takes one finding's step, checks that
// what it acts on is still as the check found it, saves what it removes, and
// says what it did with the command that undoes it.
#include <string>

#include "catalogue/records.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "objects/flex_file.h"
#include "objects/gen_dict_aside.h"
#include "platform/platform_root.h"
#include "tools/admin/machine_check.h"
#include "tools/admin/machine_keys.h"
#include "tools/regfile/reg_file.h"

namespace zx::tool {
namespace {

namespace layout = catalogue::layout;
using catalogue::RegistryKey;

// A free name for what is moved or saved into "Lost": the name itself, or
// the name with ".1", ".2", ... appended.
std::string FreeName(const std::string& folder, const std::string& name, const std::string& extension) {
  for (int n = 0;; ++n) {
    const std::string candidate = folder + "\\" + name + (n ? "." + std::to_string(n) : "") + extension;
    if (!Files().FileExists(candidate) && !Files().FolderExists(candidate)) return candidate;
  }
}

HRESULT Win32Failure() {
  const DWORD error = Files().LastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT LostFolder(const MachineCheck& check, std::string* folder) {
  *folder = check.basesFolder + "\\Lost";
  if (Files().FolderExists(*folder) || Files().MakeFolder(*folder)) return S_OK;
  return Win32Failure();
}

// Writes the key and its subtree as a registry file that the tool's
// reg import puts back.
HRESULT SaveKey(const std::string& keyName, const std::string& file) {
  regfile::RegError error;
  if (regfile::ExportRegFile(keyName, file, &error)) return S_OK;
  return E_FAIL;
}

HRESULT RemoveKey(const MachineCheck& check, const Finding& finding, std::string* log) {
  RegistryKey probe;
  if (!probe.Open(finding.rootKey, finding.keyPath, KEY_READ))
    return probe.LastError() == ERROR_FILE_NOT_FOUND ? S_FALSE : HRESULT_FROM_WIN32(probe.LastError());
  probe.Close();
  std::string lost;
  HRESULT status = LostFolder(check, &lost);
  if (FAILED(status)) return status;
  const std::string keyName = EditorName(finding.rootKey, finding.keyPath);
  const std::string stem =
      finding.step == RepairStep::kRemoveBaseKey ? finding.uuid : finding.uuid + "-" + LastName(finding.keyPath);
  const std::string saved = FreeName(lost, stem, ".reg");
  status = SaveKey(keyName, saved);
  if (FAILED(status)) return status;
  const std::size_t slash = finding.keyPath.find_last_of('\\');
  RegistryKey parent;
  if (!parent.Open(finding.rootKey, finding.keyPath.substr(0, slash), KEY_ALL_ACCESS))
    return HRESULT_FROM_WIN32(parent.LastError());
  if (!parent.DeleteSubKey(finding.keyPath.substr(slash + 1), true)) return HRESULT_FROM_WIN32(parent.LastError());
  *log = "removed the key " + keyName + "; saved as " + saved + " (undo: " + ToolCommandLine() + " reg import " +
         ShellWord(saved) + ")";
  return S_OK;
}

HRESULT WriteName(const Finding& finding, std::string* log) {
  RegistryKey key;
  if (!key.Open(finding.rootKey, finding.keyPath, KEY_ALL_ACCESS))
    return key.LastError() == ERROR_FILE_NOT_FOUND ? S_FALSE : HRESULT_FROM_WIN32(key.LastError());
  if (key.ValueExists(layout::kName)) return S_FALSE;
  if (!key.WriteString(layout::kName, finding.uuid)) return HRESULT_FROM_WIN32(key.LastError());
  *log = "named the base " + finding.uuid + " after its identifier in " +
         EditorName(finding.rootKey, finding.keyPath) + " (undo: delete its value \"NAME\")";
  return S_OK;
}

HRESULT MoveToLost(const MachineCheck& check, const Finding& finding, std::string* log) {
  if (!Files().FileExists(finding.target) && !Files().FolderExists(finding.target)) return S_FALSE;
  std::string lost;
  const HRESULT status = LostFolder(check, &lost);
  if (FAILED(status)) return status;
  const std::string to = FreeName(lost, LastName(finding.target), "");
  if (!Files().MoveEntry(finding.target, to)) return Win32Failure();
  *log = "moved " + finding.target + " to " + to + " (undo: " + MoveBackCommand(to, finding.target) + ")";
  return S_OK;
}

// A general dictionary kept aside, settled as the direction's next change
// settles it.
HRESULT SettleGenDict(const MachineCheck& check, const Finding& finding, std::string* log) {
  const std::string aside = objects::GenDictAside(finding.target);
  if (!Files().FileExists(aside)) return S_FALSE;
  std::string where;
  const HRESULT status = objects::SettleGenDictAside(Files(), check.basesFolder + "\\Lost", finding.uuid,
                                                     finding.target, &where);
  if (FAILED(status)) return status;
  if (where.empty()) return S_FALSE;
  *log = "moved " + aside + " to " + where + " (undo: " + MoveBackCommand(where, aside) + ")";
  return S_OK;
}

// The direction's folder, made again when the step is to make it, given the
// system's flex file for its prefix when it has none.
HRESULT RestoreDirectionFolder(const MachineCheck& check, const Finding& finding, std::string* log) {
  const std::string folder = WithoutSlash(finding.target);
  std::string made;
  if (finding.step == RepairStep::kMakeDirectionFolder && !Files().FolderExists(folder)) {
    if (!Files().MakeFolder(folder)) return Win32Failure();
    made = "made the folder " + folder;
  }
  if (HasFlexFile(folder)) {
    *log = made;
    return made.empty() ? S_FALSE : S_OK;
  }
  catalogue::BaseRecord system;
  system.systemPath = check.systemPath;
  catalogue::DirectionRecord direction;
  direction.prefix = finding.prefix;
  direction.path = folder + "\\";
  const LONG copied = objects::CopyFlexFile(Files(), system, direction);
  if (copied != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<unsigned long>(copied));
  *log = (made.empty() ? std::string() : made + "; ") + "copied the system's flex file for " + finding.prefix +
         " into " + folder + " (undo: delete " + (made.empty() ? "the flex file" : "the folder") + ")";
  return S_OK;
}

}  // namespace

std::string ShellWord(const std::string& text) {
#if defined(_WIN32)
  return "\"" + text + "\"";  // cmd: a path holds no quote
#else
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
#endif
}

std::string ToolCommandLine() {
  if (!platform::RootIsSelectable()) return "zexedbase";
  return "zexedbase --root " + ShellWord(platform::Root());
}

std::string MoveBackCommand(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  return "move " + ShellWord(from) + " " + ShellWord(to);
#else
  // The paths as the file system has them; -n: never over something made
  // there since.
  return "mv -n -T -- " + ShellWord(platform::NativePath(from)) + " " + ShellWord(platform::NativePath(to));
#endif
}

HRESULT RepairFinding(const MachineCheck& check, const Finding& finding, std::string* log) {
  switch (finding.step) {
    case RepairStep::kNothing:
      return S_FALSE;
    case RepairStep::kRemoveBaseKey:
    case RepairStep::kRemoveDirectionKey:
      return RemoveKey(check, finding, log);
    case RepairStep::kWriteName:
      return WriteName(finding, log);
    case RepairStep::kMoveToLost:
      return MoveToLost(check, finding, log);
    case RepairStep::kSettleGenDict:
      return SettleGenDict(check, finding, log);
    case RepairStep::kMakeDirectionFolder:
    case RepairStep::kCopyFlexFile:
      return RestoreDirectionFolder(check, finding, log);
  }
  return S_FALSE;
}

}  // namespace zx::tool
