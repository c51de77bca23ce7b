// The machine check: what the registry's keys, the bases folder and the
// users lists say, set against each other.
#include "tools/admin/machine_check.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "catalogue/folder_guard.h"
#include "catalogue/records.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "objects/gen_dict_aside.h"
#include "platform/registry.h"
#include "platform/status_text.h"
#include "platform/strings.h"
#include "storage/base_format.h"
#include "tools/admin/machine_keys.h"
#include "tools/admin/machine_lists.h"

namespace zx::tool {
namespace {

namespace layout = catalogue::layout;
using catalogue::RegistryKey;

// Reads the machine once and then turns what it read into findings in the caller's result, without
// writing to the registry or the disk. ReadRegistry has to succeed first, because the checks work
// from system_, bases_ and the bases folder that it fills in. The checks also feed each other:
// BothRoots marks registrations in dropped_ that later comparisons pass over, and CheckUsersLists
// collects the identifiers that CheckBasesFolder needs to tell a base's folder from an orphan.
class Checker {
 public:
  explicit Checker(MachineCheck& result) : result_(result) {}

  // Returns false with the status and problem set as soon as something needed is missing or cannot
  // be read, so that no check runs on half a picture. A missing key is told apart from one that
  // failed to open: the first means no installed system, the second keeps the registry's own
  // error.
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
    // The folder is tested before the bases folder is derived from it, since that path is made by
    // cutting off the last part.
    if (catalogue::FolderParts(system_.basePath).size() < 2)
      return NoSystem("the system base's folder (\"EdBasePath\") is empty or not a full path");
    for (const std::string& subkey : Subkeys(directions)) {
      const DirectionKey direction = ReadDirection(HKEY_LOCAL_MACHINE, directionsPath, subkey);
      // A direction without a prefix names no folder, so it is left out; a base's direction with
      // that identifier is then reported as unknown to the system base.
      if (direction.hasPrefix && !direction.prefix.empty()) system_.prefixes.emplace(direction.dirId, direction.prefix);
    }
    result_.systemPath = system_.systemPath;
    // The bases folder is the system base's sibling: a system base in C:\ZX\System gives
    // C:\ZX\Bases.
    const std::size_t slash = system_.basePath.find_last_of('\\');
    result_.basesFolder = system_.basePath.substr(0, slash + 1) + "Bases";
    // Both roots append to the same list, the machine-wide one first. A root without a bases key
    // just adds nothing; only another failure ends the reading.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      LONG failure = ERROR_SUCCESS;
      if (!ReadBases(root, bases_, &failure))
        return CannotRead(failure, std::string("the bases key of ") + RootName(root) + " cannot be read" + StoreOf(root));
    }
    return true;
  }

  // Duplicates are settled over all bases before any single base is checked, so that a
  // registration already given up in favour of its twin gets no second finding and does not count
  // as another base's rival for a folder.
  void CheckBases() {
    std::map<std::string, std::vector<const BaseKey*>> byUuid;
    // Registry key names ignore case, so the identifiers are grouped in capitals. A root cannot
    // hold the same key twice, which leaves at most two entries in a group, one from each root.
    for (const BaseKey& base : bases_) byUuid[Upper(base.uuid)].push_back(&base);
    for (const auto& entry : byUuid)
      if (entry.second.size() > 1) BothRoots(*entry.second[0], *entry.second[1]);
    for (const BaseKey& base : bases_) {
      if (dropped_.count(&base)) continue;
      CheckBase(base);
    }
  }

  // The system base's directions, whose folders hold its dictionaries.
  void CheckSystemDirections() {
    for (const auto& entry : system_.prefixes) {
      const std::string folder = WithoutSlash(catalogue::DirectionPath(system_.basePath, entry.second));
      // A system direction without a folder is no finding here; there is simply no dictionary to
      // look for.
      if (!Files().FolderExists(folder)) continue;
      Finding finding;
      finding.root = RootName(HKEY_LOCAL_MACHINE);
      finding.name = system_.name;
      finding.keys = {EditorName(HKEY_LOCAL_MACHINE, std::string(layout::kSystemBaseKey) + "\\" + layout::kDirections)};
      CheckKeptAside(std::move(finding), "the system base", folder, entry.second);
    }
  }

  // Besides its findings this leaves two things for CheckBasesFolder: the identifiers that the
  // lists file, and whether every list could be read. It must therefore run before it.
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
      // The identifier is text from a file, so its form is tested before it becomes part of a
      // folder path. One that fails is not added to listedUuids_ either, and so accounts for no
      // folder.
      if (!storage::IsRegistryGuid(listed.uuid)) {
        Finding finding = Base("users-list-bad-identifier", where + ": the identifier \"" + listed.uuid +
                                                                 "\" is not a GUID in registry form");
        finding.name = listed.name;
        finding.paths = {listed.filePath};
        finding.repair = "nothing: a reader passes the description over; remove it with the tool that delivered it";
        Add(std::move(finding));
        continue;
      }
      // Added before the folder is looked for, because the entry accounts for a folder of that
      // name whether or not it is there now.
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

  // Whatever in the bases folder is not accounted for becomes a finding. Bases in dropped_ or with
  // a removal pending still count as known, so their folders are not called orphans in the same
  // run that proposes to remove the registration.
  void CheckBasesFolder() {
    std::set<std::string> known = listedUuids_;
    for (const BaseKey& base : bases_) {
      known.insert(Upper(base.uuid));
      // A base may sit in the bases folder under a name other than its identifier. Going one level
      // up from its folder and comparing with the bases folder finds this case, and the folder's
      // real name is then known as well. Without it a folder in use would be offered for moving.
      if (!base.basePath.empty() && catalogue::SameFolder(WithoutSlash(base.basePath) + "\\..", result_.basesFolder))
        known.insert(Upper(LastName(base.basePath)));
    }
    std::set<std::string> prefixes;
    for (const auto& entry : system_.prefixes) prefixes.insert(Upper(entry.second));
    for (const platform::FolderEntry& entry : Files().ListFolder(result_.basesFolder + "\\*")) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string name = Upper(entry.name);
      // Links, even those to folders, take the other branch and are reported as links.
      if (entry.isFolder && !entry.isLink) {
        // "Lost" is where the repair puts things, so it must not be moved into itself. Folders
        // named like a system direction's prefix are passed over too.
        if (name == "LOST" || known.count(name) || prefixes.count(name)) continue;
        Finding finding = Base("orphan-folder", "the folder " + entry.fullPath +
                                                    " belongs to no base registered under either root or filed in "
                                                    "either users list");
        finding.paths = {entry.fullPath};
        if (storage::IsRegistryGuid(entry.name)) finding.uuid = entry.name;
        // A list that cannot be read might file this very folder, so the move is offered only when
        // all lists were read. Otherwise the step stays kNothing and the finding only informs.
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
  // Changes only the ASCII letters a to z and leaves other bytes alone, so the result does not
  // depend on the locale. Whatever is put into or looked up in the sets of known names has to pass
  // through here, or the same identifier in another case would not match.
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
  // Stores a Win32 status as an HRESULT, so that access denied, 5, becomes 0x80070005. Returns
  // false so that ReadRegistry can report and leave in one statement.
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

  // The step is left at its default, kNothing; a finding that can be repaired has its step set by
  // the caller.
  static Finding Base(const std::string& kind, const std::string& what) {
    Finding finding;
    finding.kind = kind;
    finding.what = what;
    return finding;
  }
  // Fills in whose registration it is. The path is left out when the base names no folder, so that
  // paths holds no empty entry.
  static Finding About(const BaseKey& base, const std::string& kind, const std::string& what) {
    Finding finding = Base(kind, what);
    finding.root = RootName(base.root);
    finding.uuid = base.uuid;
    finding.name = base.name;
    finding.keys = {EditorName(base.root, base.path)};
    if (!base.basePath.empty()) finding.paths = {base.basePath};
    return finding;
  }
  // Only describes the removal: the step, the root and the key path are what RepairFinding is
  // given to work from. The key path stays relative to the root, while the words use the full name
  // that the registry editor shows.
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

  // The choice falls through three tests. If only one entry is whole, it wins. If both or neither
  // are, the larger number of values wins: 12 against 9 keeps the 12, as a copy broken off midway
  // has fewer. Equal counts keep the one under HKEY_LOCAL_MACHINE.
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
    // The kept key is listed first and the one to be removed second, replacing the single key that
    // About put there.
    finding.keys = {EditorName(kept.root, kept.path), EditorName(lost.root, lost.path)};
    RemoveBaseKey(lost, finding, std::string("the entry under ") + RootName(kept.root) + " is kept");
    Add(std::move(finding));
    // The address stays valid because bases_ does not change after ReadRegistry.
    dropped_.insert(&lost);
  }

  // The folder that a base may not name, in words; empty when it may.
  std::string ForbiddenFolder(const BaseKey& base) const {
    if (catalogue::FolderParts(base.basePath).size() < 2) return "a drive's root or no full path";
    if (catalogue::FoldersOverlap(base.basePath, system_.basePath)) return "the system base's folder";
    if (!system_.systemPath.empty() && catalogue::FoldersOverlap(base.basePath, system_.systemPath))
      return "the system's files";
    // A base inside the bases folder is the normal case and passes. Refused are the bases folder
    // itself and any folder above it, since such a base would take in the folders of all the
    // others.
    if (catalogue::SameFolder(base.basePath, result_.basesFolder) ||
        catalogue::StrictlyInside(result_.basesFolder, base.basePath))
      return "the bases folder";
    return std::string();
  }

  // The first two tests end in a proposal to remove the whole registration, so when one fails the
  // rest is skipped: findings about a name or a direction would concern a key that is to go. A
  // missing name does not stop the check.
  void CheckBase(const BaseKey& base) {
    const std::string which = "the base " + base.uuid + (base.name.empty() ? "" : " (" + base.name + ")") +
                              " under " + RootName(base.root);
    if (!NamesUsableFolder(base, which)) return;
    if (!KeepsSharedFolder(base, which)) return;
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

  // Whether the base names a folder it may have and that exists; when not,
  // the finding that removes its registration.
  bool NamesUsableFolder(const BaseKey& base, const std::string& which) {
    // An empty folder has to be caught before ForbiddenFolder, which would otherwise describe it
    // as a drive's root or no full path.
    if (!base.hasDirections || base.basePath.empty()) {
      Finding finding = About(base, "incomplete-base-key",
                              which + (base.hasDirections ? " names no folder (\"EdBasePath\" is missing or empty)"
                                                          : " has no \"Directions\" key"));
      RemoveBaseKey(base, finding, "it points at nothing");
      Add(std::move(finding));
      return false;
    }
    const std::string forbidden = ForbiddenFolder(base);
    if (!forbidden.empty()) {
      Finding finding = About(base, "forbidden-folder", which + " names " + forbidden + ": " + base.basePath);
      RemoveBaseKey(base, finding, "its folder is not its own");
      Add(std::move(finding));
      return false;
    }
    if (!Files().FolderExists(base.basePath)) {
      Finding finding = About(base, "missing-folder", which + " names the folder " + base.basePath +
                                                          ", which does not exist");
      RemoveBaseKey(base, finding, "it points at nothing");
      Add(std::move(finding));
      return false;
    }
    return true;
  }

  // The bases whose folders overlap this base's; false when this base is
  // the stray one of such a pair, its registration to be removed.
  bool KeepsSharedFolder(const BaseKey& base, const std::string& which) {
    // Each pair is met twice, once from either side, and the tests below see to it that only one
    // side reports it. A base can collect several findings here, one for each rival it cannot be
    // told apart from, but the first pair that shows it to be stray ends the loop.
    for (const BaseKey& other : bases_) {
      // Entries with the same identifier are the two roots' copies of one base, which BothRoots
      // has dealt with already.
      if (&other == &base || dropped_.count(&other) || platform::EqualNoCase(other.uuid, base.uuid)) continue;
      if (other.basePath.empty() || !catalogue::FoldersOverlap(other.basePath, base.basePath)) continue;
      Finding finding = About(base, "shared-folder", which + " names a folder that the base " + other.uuid +
                                                         " also uses: " + base.basePath);
      finding.paths.push_back(other.basePath);
      finding.keys.push_back(EditorName(other.root, other.path));
      // A base's folder is named by its identifier: the base whose
      // identifier does not name the folder is the stray one.
      const bool mine = platform::EqualNoCase(LastName(base.basePath), base.uuid);
      const bool theirs = platform::EqualNoCase(LastName(other.basePath), other.uuid);
      // If {A} and {B} both name the folder ...\{B}, the check of {A} finds mine false and theirs
      // true, so the registration of {A} goes and {B} keeps its folder.
      if (!mine && theirs) {
        RemoveBaseKey(base, finding, "the folder is named by the other base's identifier");
        Add(std::move(finding));
        return false;
      }
      // The other base's own check tells of the pair when the folder is
      // mine, and of a pair that cannot be told apart when it comes first.
      if (mine != theirs || &other < &base) continue;
      finding.repair = "nothing: neither registration can be told to be the stray one";
      Add(std::move(finding));
    }
    return true;
  }

  static Finding AboutDirection(const BaseKey& base, const std::string& which, const DirectionKey& direction,
                                const std::string& kind, const std::string& what) {
    // About names the base's key; the line below replaces it with the direction's, which is the
    // key concerned.
    Finding finding = About(base, kind, which + ": the direction key " + direction.subkey + " " + what);
    finding.keys = {EditorName(base.root, direction.path)};
    finding.paths = {base.basePath};
    return finding;
  }

  void CheckDirection(const BaseKey& base, const std::string& which, const DirectionKey& direction) {
    // The tests run from the broadest fault to the narrowest, and the ones that leave nothing more
    // to check return: a prefix that gives no proper folder, an identifier the system base lacks,
    // a folder that is missing, and last a missing flex file in a folder that exists.
    const std::string folder = catalogue::DirectionPath(base.basePath, direction.prefix);
    if (!NamesOwnFolder(base, which, direction, folder)) return;
    const auto system = system_.prefixes.find(direction.dirId);
    const bool folderThere = Files().FolderExists(WithoutSlash(folder));
    if (folderThere)
      CheckKeptAside(AboutDirection(base, which, direction, "", ""), which + ", direction " + direction.prefix,
                     WithoutSlash(folder), direction.prefix);
    if (system == system_.prefixes.end()) {
      char id[16];
      // Written in hexadecimal without a prefix, the form in which ReadDirection reads it from the
      // registry: 26 shows as 1A. Eight digits and the terminator fit the buffer.
      std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(direction.dirId));
      Finding finding = AboutDirection(base, which, direction, "direction-unknown",
                                       std::string("has the identifier ") + id + ", which the system base lacks");
      // With a folder in place the key is the only thing that leads to its files, so the decision
      // is left to a person. Without one, removing the key loses nothing on the disk.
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
      Finding finding = AboutDirection(base, which, direction, "direction-missing-folder",
                                       "names the folder " + folder + ", which does not exist");
      finding.paths.push_back(folder);
      finding.step = RepairStep::kMakeDirectionFolder;
      finding.target = folder;
      finding.prefix = direction.prefix;
      finding.repair = "make the folder again with the system's flex file for " + direction.prefix;
      Add(std::move(finding));
      return;
    }
    // Reported only if the system's folder has a flex file for this prefix, because that is the
    // source of the copy; without it the repair would have nothing to put there.
    if (!HasFlexFile(folder) && !system_.systemPath.empty() &&
        HasFlexFile(system_.systemPath + "\\" + direction.prefix)) {
      Finding finding =
          AboutDirection(base, which, direction, "direction-missing-flex", "has no flex file in " + folder);
      finding.paths.push_back(folder);
      finding.step = RepairStep::kCopyFlexFile;
      finding.target = folder;
      finding.prefix = direction.prefix;
      finding.repair = "copy the system's flex file for " + direction.prefix + " into it";
      Add(std::move(finding));
    }
  }

  // A general dictionary that a change of it kept aside and did not finish
  // with: the direction's next change settles it, and so does the repair,
  // the same way. `finding` says whose direction it is.
  void CheckKeptAside(Finding finding, const std::string& which, const std::string& folder,
                      const std::string& prefix) {
    // The dictionary is named after the direction's prefix, so prefix xy gives gendict.xy in the
    // folder. The kind and words that the caller passed in are overwritten below; its root, name
    // and keys are kept.
    const std::string target = folder + "\\gendict." + prefix;
    const std::string aside = objects::GenDictAside(target);
    if (!Files().FileExists(aside)) return;
    finding.kind = "gendict-kept-aside";
    finding.what = which + ": the general dictionary " + aside +
                   " was kept aside by a change of it that did not end";
    finding.paths = {aside};
    finding.step = RepairStep::kSettleGenDict;
    finding.target = target;
    finding.prefix = prefix;
    // With no dictionary in place the one kept aside is the only copy and goes back. With both
    // present neither is thrown away. The step is the same in both cases; only the words and the
    // paths differ.
    if (Files().FileExists(target)) {
      finding.paths.push_back(target);
      finding.repair = "move it, whole, into " + result_.basesFolder +
                       "\\Lost: which of it and the dictionary in place the registry describes cannot be told";
    } else {
      finding.repair = "put it back in place as " + target;
    }
    Add(std::move(finding));
  }

  // Whether the direction key names a folder of its own right inside its
  // base's; when not, the finding that removes the key.
  bool NamesOwnFolder(const BaseKey& base, const std::string& which, const DirectionKey& direction,
                      const std::string& folder) {
    if (!direction.hasPrefix || direction.prefix.empty()) {
      Finding finding = AboutDirection(base, which, direction, "direction-without-prefix",
                                       "has no \"Prefix\", so it names its base's own folder");
      RemoveDirectionKey(base, direction, finding);
      Add(std::move(finding));
      return false;
    }
    // The folder must lie exactly one level below the base's. If the base's path has four parts,
    // the direction's must have five; a prefix such as a\b would give six and is refused, as is
    // one that leads out of the base with "..".
    if (!catalogue::StrictlyInside(folder, base.basePath) ||
        catalogue::FolderParts(folder).size() != catalogue::FolderParts(base.basePath).size() + 1) {
      Finding finding = AboutDirection(base, which, direction, "direction-outside-base",
                                       "names the folder " + folder +
                                           ", which is not a folder of its own inside the base's");
      RemoveDirectionKey(base, direction, finding);
      Add(std::move(finding));
      return false;
    }
    return true;
  }

  // Refers to the caller's object, which must outlive the checker.
  MachineCheck& result_;
  SystemBase system_;
  // dropped_ holds pointers to these elements and KeepsSharedFolder compares their addresses for
  // order, so nothing may be added or removed once the checks have begun.
  std::vector<BaseKey> bases_;
  std::set<const BaseKey*> dropped_;
  // In capitals, as Upper gives them.
  std::set<std::string> listedUuids_;
  bool listsWhole_ = true;

 public:
  const SystemBase& System() const { return system_; }
};

}  // namespace

// When the registry cannot be read the result comes back with its status and problem and no
// findings, so a caller must look at the status before taking an empty list to mean that all is
// well. The users lists come before the bases folder because the orphan test relies on them.
MachineCheck CheckMachine() {
  MachineCheck result;
  Checker checker(result);
  if (!checker.ReadRegistry()) return result;
  checker.CheckSystemDirections();
  checker.CheckBases();
  checker.CheckUsersLists();
  checker.CheckBasesFolder();
  return result;
}

}  // namespace zx::tool
