#include "tools/admin/machine_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "catalogue/folder_guard.h"
#include "catalogue/records.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "objects/flex_file.h"
#include "platform/files.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
#include "platform/status_text.h"
#include "platform/strings.h"
#include "storage/base_format.h"
#include "tools/admin/machine_lists.h"
#include "tools/regfile/reg_file.h"

namespace zx::tool {
namespace {

namespace layout = catalogue::layout;
using catalogue::RegistryKey;

platform::FileSystem& Files() { return platform::SystemFileSystem(); }

const char* RootName(HKEY root) { return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

struct DirectionKey {
  std::string subkey;
  std::string path;  // below the root
  bool hasPrefix = false;
  std::string prefix;
  std::int32_t dirId = 0;
};

struct BaseKey {
  HKEY root = nullptr;
  std::string uuid;
  std::string path;  // below the root
  bool hasName = false;
  std::string name;
  bool hasDirections = false;
  std::string basePath;
  std::vector<DirectionKey> directions;
  long values = 0;  // in the whole tree, to tell a whole tree from a copy cut short
};

struct SystemBase {
  std::string name;
  std::string basePath;
  std::string systemPath;
  std::map<std::int32_t, std::string> prefixes;  // by direction identifier
};

// The status of a failed read that means the machine cannot be read at all:
// anything but a key that is not there.
bool Unreadable(LONG status) { return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND; }

std::vector<std::string> Subkeys(RegistryKey& key) {
  std::vector<std::string> names;
  DWORD index = 0;
  std::string name;
  while (key.NextSubkey(index, name)) names.push_back(name);
  return names;
}

// The number of values in the tree below path, walked without recursion.
long CountValues(HKEY root, const std::string& path) {
  long count = 0;
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    const std::string at = pending.back();
    pending.pop_back();
    RegistryKey key;
    if (!key.Open(root, at, KEY_READ)) continue;
    DWORD index = 0;
    std::string name;
    while (key.NextValue(index, name, true)) ++count;
    for (const std::string& subkey : Subkeys(key)) pending.push_back(at + "\\" + subkey);
  }
  return count;
}

DirectionKey ReadDirection(HKEY root, const std::string& directionsPath, const std::string& subkey) {
  DirectionKey direction;
  direction.subkey = subkey;
  direction.path = directionsPath + "\\" + subkey;
  RegistryKey key;
  if (!key.Open(root, direction.path, KEY_READ)) return direction;
  direction.hasPrefix = key.ValueExists(layout::kPrefix);
  direction.prefix = key.ReadString(layout::kPrefix);
  const std::string id = key.ReadString(layout::kDirId);
  direction.dirId = platform::HexToLong(id.c_str());
  return direction;
}

// Every base key below the root's bases key; false when the root cannot be read.
bool ReadBases(HKEY root, std::vector<BaseKey>& bases, LONG* failure) {
  RegistryKey basesKey;
  if (!basesKey.Open(root, layout::kBasesKey, KEY_READ)) {
    *failure = basesKey.LastError();
    return !Unreadable(*failure);
  }
  for (const std::string& uuid : Subkeys(basesKey)) {
    BaseKey base;
    base.root = root;
    base.uuid = uuid;
    base.path = std::string(layout::kBasesKey) + "\\" + uuid;
    RegistryKey key;
    if (key.Open(root, base.path, KEY_READ)) {
      base.hasName = key.ValueExists(layout::kName);
      base.name = key.ReadString(layout::kName);
    }
    const std::string directionsPath = base.path + "\\" + layout::kDirections;
    RegistryKey directions;
    if (directions.Open(root, directionsPath, KEY_READ)) {
      base.hasDirections = true;
      base.basePath = directions.ReadString(layout::kBasePath);
      for (const std::string& subkey : Subkeys(directions))
        base.directions.push_back(ReadDirection(root, directionsPath, subkey));
    }
    base.values = CountValues(root, base.path);
    bases.push_back(std::move(base));
  }
  return true;
}

std::string EditorName(HKEY root, const std::string& path) { return std::string(RootName(root)) + "\\" + path; }

std::string WithoutSlash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// Whether a is b or lies inside it, or above it.
bool Overlaps(const std::string& a, const std::string& b) {
  return catalogue::SameFolder(a, b) || catalogue::StrictlyInside(a, b) || catalogue::StrictlyInside(b, a);
}

// The last name of a path.
std::string LastName(const std::string& path) {
  const std::string trimmed = WithoutSlash(path);
  const std::size_t slash = trimmed.find_last_of("\\/");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool HasFlexFile(const std::string& folder) { return !Files().ListFolder(WithoutSlash(folder) + "\\flex.*").empty(); }

class Checker {
 public:
  explicit Checker(MachineCheck& result) : result_(result) {}

  bool ReadRegistry() {
    RegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, layout::kSystemBaseKey, KEY_READ)) {
      const LONG status = key.LastError();
      if (Unreadable(status))
        return CannotRead(status, "the system base's key cannot be read" + StoreOf(HKEY_LOCAL_MACHINE));
      return NoSystem("the system base's key " + EditorName(HKEY_LOCAL_MACHINE, layout::kSystemBaseKey) +
                      " is missing");
    }
    system_.name = key.ReadString(layout::kName);
    const std::string directionsPath = std::string(layout::kSystemBaseKey) + "\\" + layout::kDirections;
    RegistryKey directions;
    if (!directions.Open(HKEY_LOCAL_MACHINE, directionsPath, KEY_READ)) {
      if (Unreadable(directions.LastError()))
        return CannotRead(directions.LastError(),
                          "the system base's directions cannot be read" + StoreOf(HKEY_LOCAL_MACHINE));
      return NoSystem("the system base has no \"Directions\" key");
    }
    system_.basePath = directions.ReadString(layout::kBasePath);
    system_.systemPath = directions.ReadString(layout::kSystemPath);
    if (catalogue::FolderParts(system_.basePath).size() < 2)
      return NoSystem("the system base's folder (\"EdBasePath\") is empty or not a full path");
    for (const std::string& subkey : Subkeys(directions)) {
      const DirectionKey direction = ReadDirection(HKEY_LOCAL_MACHINE, directionsPath, subkey);
      if (direction.hasPrefix && !direction.prefix.empty()) system_.prefixes.emplace(direction.dirId, direction.prefix);
    }
    result_.systemPath = system_.systemPath;
    const std::size_t slash = system_.basePath.find_last_of('\\');
    result_.basesFolder = system_.basePath.substr(0, slash + 1) + "Bases";
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      LONG failure = ERROR_SUCCESS;
      if (!ReadBases(root, bases_, &failure))
        return CannotRead(failure, std::string("the bases key of ") + RootName(root) + " cannot be read" + StoreOf(root));
    }
    return true;
  }

  void CheckBases() {
    std::map<std::string, std::vector<const BaseKey*>> byUuid;
    for (const BaseKey& base : bases_) byUuid[Upper(base.uuid)].push_back(&base);
    for (const auto& entry : byUuid)
      if (entry.second.size() > 1) BothRoots(*entry.second[0], *entry.second[1]);
    for (const BaseKey& base : bases_) {
      if (dropped_.count(&base)) continue;
      CheckBase(base);
    }
  }

  void CheckUsersLists() {
    const UsersLists lists = ReadUsersLists();
    listsWhole_ = lists.unreadable.empty();
    for (const auto& [path, status] : lists.unreadable) {
      Finding finding = Base("users-list-unreadable", "the users list " + path + " cannot be read: " +
                                                          platform::StatusText(status));
      finding.paths = {path};
      finding.repair = "nothing: the component reads it as an empty list";
      Add(std::move(finding));
    }
    for (const ListedBase& listed : lists.bases) {
      const std::string where = listed.file + ", user " + listed.user + ", number " + listed.number;
      if (!storage::IsRegistryGuid(listed.uuid)) {
        Finding finding = Base("users-list-bad-identifier", where + ": the identifier \"" + listed.uuid +
                                                                 "\" is not a GUID in registry form");
        finding.name = listed.name;
        finding.paths = {listed.filePath};
        finding.repair = "nothing: a reader passes the description over; remove it with the tool that delivered it";
        Add(std::move(finding));
        continue;
      }
      listedUuids_.insert(Upper(listed.uuid));
      const std::string folder = result_.basesFolder + "\\" + listed.uuid;
      if (!Files().FolderExists(folder)) {
        Finding finding = Base("users-list-missing-folder", where + ": the base's folder " + folder + " is missing");
        finding.uuid = listed.uuid;
        finding.name = listed.name;
        finding.paths = {listed.filePath, folder};
        finding.repair = "nothing: the description is kept; the base loads without its files";
        Add(std::move(finding));
      }
    }
  }

  void CheckBasesFolder() {
    std::set<std::string> known = listedUuids_;
    for (const BaseKey& base : bases_) {
      known.insert(Upper(base.uuid));
      if (!base.basePath.empty() && catalogue::SameFolder(WithoutSlash(base.basePath) + "\\..", result_.basesFolder))
        known.insert(Upper(LastName(base.basePath)));
    }
    std::set<std::string> prefixes;
    for (const auto& entry : system_.prefixes) prefixes.insert(Upper(entry.second));
    for (const platform::FolderEntry& entry : Files().ListFolder(result_.basesFolder + "\\*")) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string name = Upper(entry.name);
      if (entry.isFolder && !entry.isLink) {
        if (name == "LOST" || known.count(name) || prefixes.count(name)) continue;
        Finding finding = Base("orphan-folder", "the folder " + entry.fullPath +
                                                    " belongs to no base registered under either root or filed in "
                                                    "either users list");
        finding.paths = {entry.fullPath};
        if (storage::IsRegistryGuid(entry.name)) finding.uuid = entry.name;
        if (listsWhole_) {
          finding.step = RepairStep::kMoveToLost;
          finding.target = entry.fullPath;
          finding.repair = "move it, whole, into " + result_.basesFolder + "\\Lost";
        } else {
          finding.repair = "nothing while a users list cannot be read: the folder may be a base filed there";
        }
        Add(std::move(finding));
      } else {
        if (name == "USERS.DAT" || name == "BACKUP.DAT") continue;
        Finding finding = Base("stray-file", "the " + std::string(entry.isLink ? "link " : "file ") +
                                                 entry.fullPath + " in the bases folder belongs to nothing");
        finding.paths = {entry.fullPath};
        finding.step = RepairStep::kMoveToLost;
        finding.target = entry.fullPath;
        finding.repair = "move it into " + result_.basesFolder + "\\Lost";
        Add(std::move(finding));
      }
    }
  }

 private:
  static std::string Upper(std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
  }

  // Where a root's keys are kept, on Linux: " (in the registry database F)".
  static std::string StoreOf(HKEY root) {
    const std::string file = platform::RegistryFileOf(root);
    return file.empty() ? std::string() : " (in the registry database " + file + ")";
  }
  bool CannotRead(LONG status, const std::string& what) {
    result_.status = HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
    result_.problem = what + ": " + platform::StatusText(result_.status);
    return false;
  }
  bool NoSystem(const std::string& what) {
    result_.status = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    result_.problem = "the root holds no installed system: " + what;
    return false;
  }

  static Finding Base(const std::string& kind, const std::string& what) {
    Finding finding;
    finding.kind = kind;
    finding.what = what;
    return finding;
  }
  static Finding About(const BaseKey& base, const std::string& kind, const std::string& what) {
    Finding finding = Base(kind, what);
    finding.root = RootName(base.root);
    finding.uuid = base.uuid;
    finding.name = base.name;
    finding.keys = {EditorName(base.root, base.path)};
    if (!base.basePath.empty()) finding.paths = {base.basePath};
    return finding;
  }
  static void RemoveBaseKey(const BaseKey& base, Finding& finding, const std::string& why) {
    finding.step = RepairStep::kRemoveBaseKey;
    finding.rootKey = base.root;
    finding.keyPath = base.path;
    finding.repair = "remove the registration " + EditorName(base.root, base.path) + " (" + why +
                     "), saved first as a registry file in the bases folder's Lost; no folder is touched";
  }
  static void RemoveDirectionKey(const BaseKey& base, const DirectionKey& direction, Finding& finding) {
    finding.step = RepairStep::kRemoveDirectionKey;
    finding.rootKey = base.root;
    finding.keyPath = direction.path;
    finding.repair = "remove the direction key " + EditorName(base.root, direction.path) +
                     ", saved first as a registry file in the bases folder's Lost; no folder is touched";
  }

  void Add(Finding finding) { result_.findings.push_back(std::move(finding)); }

  // A base key whose "Directions" key or folder value is missing names no
  // folder: nothing of the base can be reached through it.
  static bool Whole(const BaseKey& base) { return base.hasName && base.hasDirections && !base.basePath.empty(); }

  void BothRoots(const BaseKey& a, const BaseKey& b) {
    // A move copies the key tree to the other root and then deletes the
    // first: the tree that is whole is the one to keep, and when both are,
    // the machine-wide one, which every user sees.
    const bool keepA = Whole(a) != Whole(b) ? Whole(a) : a.values != b.values ? a.values > b.values
                                                                             : a.root == HKEY_LOCAL_MACHINE;
    const BaseKey& kept = keepA ? a : b;
    const BaseKey& lost = keepA ? b : a;
    Finding finding = About(lost, "both-roots", "the base " + lost.uuid + " is registered under both " +
                                                   RootName(a.root) + " and " + RootName(b.root));
    finding.keys = {EditorName(kept.root, kept.path), EditorName(lost.root, lost.path)};
    RemoveBaseKey(lost, finding, std::string("the entry under ") + RootName(kept.root) + " is kept");
    Add(std::move(finding));
    dropped_.insert(&lost);
  }

  // The folder that a base may not name, in words; empty when it may.
  std::string ForbiddenFolder(const BaseKey& base) const {
    if (catalogue::FolderParts(base.basePath).size() < 2) return "a drive's root or no full path";
    if (Overlaps(base.basePath, system_.basePath)) return "the system base's folder";
    if (!system_.systemPath.empty() && Overlaps(base.basePath, system_.systemPath)) return "the system's files";
    if (catalogue::SameFolder(base.basePath, result_.basesFolder) || catalogue::StrictlyInside(result_.basesFolder, base.basePath))
      return "the bases folder";
    return std::string();
  }

  void CheckBase(const BaseKey& base) {
    const std::string which = "the base " + base.uuid + (base.name.empty() ? "" : " (" + base.name + ")") +
                              " under " + RootName(base.root);
    if (!base.hasDirections || base.basePath.empty()) {
      Finding finding = About(base, "incomplete-base-key",
                              which + (base.hasDirections ? " names no folder (\"EdBasePath\" is missing or empty)"
                                                          : " has no \"Directions\" key"));
      RemoveBaseKey(base, finding, "it points at nothing");
      Add(std::move(finding));
      return;
    }
    const std::string forbidden = ForbiddenFolder(base);
    if (!forbidden.empty()) {
      Finding finding = About(base, "forbidden-folder", which + " names " + forbidden + ": " + base.basePath);
      RemoveBaseKey(base, finding, "its folder is not its own");
      Add(std::move(finding));
      return;
    }
    if (!Files().FolderExists(base.basePath)) {
      Finding finding = About(base, "missing-folder", which + " names the folder " + base.basePath +
                                                          ", which does not exist");
      RemoveBaseKey(base, finding, "it points at nothing");
      Add(std::move(finding));
      return;
    }
    for (const BaseKey& other : bases_) {
      if (&other == &base || dropped_.count(&other) || platform::EqualNoCase(other.uuid, base.uuid)) continue;
      if (other.basePath.empty() || !Overlaps(other.basePath, base.basePath)) continue;
      Finding finding = About(base, "shared-folder", which + " names a folder that the base " + other.uuid +
                                                         " also uses: " + base.basePath);
      finding.paths.push_back(other.basePath);
      finding.keys.push_back(EditorName(other.root, other.path));
      // A base's folder is named by its identifier: the base whose
      // identifier does not name the folder is the stray one.
      const bool mine = platform::EqualNoCase(LastName(base.basePath), base.uuid);
      const bool theirs = platform::EqualNoCase(LastName(other.basePath), other.uuid);
      if (!mine && theirs) {
        RemoveBaseKey(base, finding, "the folder is named by the other base's identifier");
        Add(std::move(finding));
        return;
      }
      // The other base's own check tells of the pair when the folder is
      // mine, and of a pair that cannot be told apart when it comes first.
      if (mine != theirs || &other < &base) continue;
      finding.repair = "nothing: neither registration can be told to be the stray one";
      Add(std::move(finding));
    }
    if (!base.hasName) {
      Finding finding = About(base, "base-without-name", which + " has no \"NAME\" value");
      finding.step = RepairStep::kWriteName;
      finding.rootKey = base.root;
      finding.keyPath = base.path;
      finding.repair = "name it after its identifier (rename it afterwards with zexedbase rename)";
      Add(std::move(finding));
    }
    for (const DirectionKey& direction : base.directions) CheckDirection(base, which, direction);
  }

  void CheckDirection(const BaseKey& base, const std::string& which, const DirectionKey& direction) {
    const std::string folder = catalogue::DirectionPath(base.basePath, direction.prefix);
    auto about = [&](const std::string& kind, const std::string& what) {
      Finding finding = About(base, kind, which + ": the direction key " + direction.subkey + " " + what);
      finding.keys = {EditorName(base.root, direction.path)};
      finding.paths = {base.basePath};
      return finding;
    };
    if (!direction.hasPrefix || direction.prefix.empty()) {
      Finding finding = about("direction-without-prefix", "has no \"Prefix\", so it names its base's own folder");
      RemoveDirectionKey(base, direction, finding);
      Add(std::move(finding));
      return;
    }
    if (!catalogue::StrictlyInside(folder, base.basePath) ||
        catalogue::FolderParts(folder).size() != catalogue::FolderParts(base.basePath).size() + 1) {
      Finding finding = about("direction-outside-base", "names the folder " + folder +
                                                            ", which is not a folder of its own inside the base's");
      RemoveDirectionKey(base, direction, finding);
      Add(std::move(finding));
      return;
    }
    const auto system = system_.prefixes.find(direction.dirId);
    const bool folderThere = Files().FolderExists(WithoutSlash(folder));
    if (system == system_.prefixes.end()) {
      char id[16];
      std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(direction.dirId));
      Finding finding = about("direction-unknown", std::string("has the identifier ") + id +
                                                       ", which the system base lacks");
      if (folderThere) {
        finding.paths.push_back(folder);
        finding.repair = "nothing: its folder holds files; remove the direction with zexedbase remove-direction";
      } else {
        RemoveDirectionKey(base, direction, finding);
      }
      Add(std::move(finding));
      return;
    }
    if (!folderThere) {
      Finding finding = about("direction-missing-folder", "names the folder " + folder + ", which does not exist");
      finding.paths.push_back(folder);
      finding.step = RepairStep::kMakeDirectionFolder;
      finding.target = folder;
      finding.prefix = direction.prefix;
      finding.repair = "make the folder again with the system's flex file for " + direction.prefix;
      Add(std::move(finding));
      return;
    }
    if (!HasFlexFile(folder) && !system_.systemPath.empty() &&
        HasFlexFile(system_.systemPath + "\\" + direction.prefix)) {
      Finding finding = about("direction-missing-flex", "has no flex file in " + folder);
      finding.paths.push_back(folder);
      finding.step = RepairStep::kCopyFlexFile;
      finding.target = folder;
      finding.prefix = direction.prefix;
      finding.repair = "copy the system's flex file for " + direction.prefix + " into it";
      Add(std::move(finding));
    }
  }

  MachineCheck& result_;
  SystemBase system_;
  std::vector<BaseKey> bases_;
  std::set<const BaseKey*> dropped_;
  std::set<std::string> listedUuids_;
  bool listsWhole_ = true;

 public:
  const SystemBase& System() const { return system_; }
};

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

MachineCheck CheckMachine() {
  MachineCheck result;
  Checker checker(result);
  if (!checker.ReadRegistry()) return result;
  checker.CheckBases();
  checker.CheckUsersLists();
  checker.CheckBasesFolder();
  return result;
}

HRESULT RepairFinding(const MachineCheck& check, const Finding& finding, std::string* log) {
  switch (finding.step) {
    case RepairStep::kNothing:
      return S_FALSE;
    case RepairStep::kRemoveBaseKey:
    case RepairStep::kRemoveDirectionKey:
      return RemoveKey(check, finding, log);
    case RepairStep::kWriteName: {
      RegistryKey key;
      if (!key.Open(finding.rootKey, finding.keyPath, KEY_ALL_ACCESS))
        return key.LastError() == ERROR_FILE_NOT_FOUND ? S_FALSE : HRESULT_FROM_WIN32(key.LastError());
      if (key.ValueExists(layout::kName)) return S_FALSE;
      if (!key.WriteString(layout::kName, finding.uuid)) return HRESULT_FROM_WIN32(key.LastError());
      *log = "named the base " + finding.uuid + " after its identifier in " +
             EditorName(finding.rootKey, finding.keyPath) + " (undo: delete its value \"NAME\")";
      return S_OK;
    }
    case RepairStep::kMoveToLost: {
      if (!Files().FileExists(finding.target) && !Files().FolderExists(finding.target)) return S_FALSE;
      std::string lost;
      const HRESULT status = LostFolder(check, &lost);
      if (FAILED(status)) return status;
      const std::string to = FreeName(lost, LastName(finding.target), "");
      if (!Files().MoveEntry(finding.target, to)) return Win32Failure();
      *log = "moved " + finding.target + " to " + to + " (undo: " + MoveBackCommand(to, finding.target) + ")";
      return S_OK;
    }
    case RepairStep::kMakeDirectionFolder:
    case RepairStep::kCopyFlexFile: {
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
  }
  return S_FALSE;
}

}  // namespace zx::tool
