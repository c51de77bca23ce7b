/*
 * Copies the bases of the machine, except the system base, into one compound file and brings them
 * back from it. A backup is planned in full, written to a side file with one numbered child
 * storage for each base and the description last, and then put in place of the target. Inspect and
 * restore share ReadBackup, which collects the problems of each base: inspect prints them, while
 * restore refuses the whole backup over them before it changes the machine. One ArchiveProgress
 * serves all bases of a run, so BeginPart has to come before each save or restore.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/records.h"
#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/console.h"
#include "platform/file_replace.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "storage/base_format.h"
#include "storage/base_inspection.h"
#include "storage/base_writer.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"
#include "tools/admin/archive_files.h"
#include "tools/admin/archive_progress.h"
#include "tools/admin/backup_format.h"
#include "tools/admin/machine_backup.h"
#include "tools/admin/machine_lists.h"
#include "tools/admin/options.h"
#include "tools/admin/reporting.h"
#include "tools/admin/storage_path.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

namespace fs = std::filesystem;

const char* Kind(bool isPublic) { return isPublic ? "public" : "private"; }

std::string Described(const BackedUpBase& base) {
  return std::string(Kind(base.isPublic)) + " base " + Shown(base.name) + " " + base.uuid;
}

// nlohmann::json needs UTF-8, and its dump throws on bytes that are not, so names in the system
// code page pass through here on their way into JSON.
std::string Utf8(const std::string& system) { return platform::ToUtf8(system); }

// Only the drawing depends on this: with the bar off, OnProgress still counts files and still
// answers Ctrl-C.
bool ShowBar(bool quiet) { return !quiet && platform::StandardErrorIsTerminal(); }

// Opens a compound file for reading, held for the whole command.
HRESULT OpenForReading(const std::string& file, ComPtr<IStorage>& root) {
  // Kept in a local because Ole makes no copy: it gives a pointer into this string, which has to
  // live until the call returns.
  const std::u16string path = StoragePath(file);
  return StgOpenStorage(Ole(path), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, root.Put());
}

// ---------------------------------------------------------------- backup

struct PlannedBase {
  // The index in the catalogue's list of bases, by which SaveBaseInStorage selects the base. It is
  // not the number that names the child storage.
  long position = 0;
  BackedUpBase entry;
  LONG firstFile = 0;  // files of the bases before it
};

// The bases to back up, with the files of each for the bar; false with a
// message when a base could not come back as it is.
bool PlanBackup(const Invocation& call, const catalogue::Catalogue& state, std::vector<PlannedBase>& planned,
                std::vector<std::string>& fileNames) {
  const UsersLists lists = ReadUsersLists();
  bool fine = true;
  // Position 0 is the system base, which a backup leaves out. A refused base does not end the
  // loop, so that one run reports the problems of all the bases.
  for (std::size_t at = 1; at < state.bases.size(); ++at) {
    const catalogue::BaseRecord& record = state.bases[at];
    const std::string which = "base " + Shown(record.name) + " at position " + std::to_string(at);
    if (!storage::IsRegistryGuid(record.uuid)) {
      *call.err << "zexedbase: " << which << " has the identifier \"" << Shown(record.uuid)
                << "\", not a GUID in registry form, under which it could not be restored (see zexedbase check)\n";
      fine = false;
      continue;
    }
    if (const std::string problem = NameProblem(record.name); !problem.empty()) {
      *call.err << "zexedbase: the name of base " << record.uuid << " " << problem
                << ", so it could not be restored; rename it first\n";
      fine = false;
      continue;
    }
    // Case is ignored because restore also matches identifiers without regard to case; two entries
    // that differ only in case would stand for the same base.
    for (const PlannedBase& earlier : planned)
      if (platform::EqualNoCase(earlier.entry.uuid, record.uuid)) {
        *call.err << "zexedbase: the identifier " << record.uuid << " is listed twice (see zexedbase check)\n";
        fine = false;
      }
    PlannedBase base;
    base.position = static_cast<long>(at);
    // The count of bases planned so far names the child storage, so the first base goes into "0"
    // and the second into "1".
    base.entry.storage = std::to_string(planned.size());
    base.entry.uuid = record.uuid;
    base.entry.name = record.name;
    base.entry.isPublic = record.isPublic != 0;
    base.entry.owner = record.owner;
    // A record without an owner takes the user of the first Users.dat entry that lists its
    // identifier; entries from other files are passed over.
    if (base.entry.owner.empty())
      for (const ListedBase& listed : lists.bases)
        if (listed.file == "Users.dat" && platform::EqualNoCase(listed.uuid, record.uuid)) {
          base.entry.owner = listed.user;
          break;
        }
    // An owner whose name has a problem is dropped rather than refused: the base can still come
    // back, only without an owner in its entry.
    if (!NameProblem(base.entry.owner).empty()) base.entry.owner.clear();
    // Taken before the base's own names are added: bases of 3, 5 and 2 files get 0, 3 and 8. The
    // names have to stand in the order in which the save reports the files, since the bar finds
    // the current one by its index.
    base.firstFile = static_cast<LONG>(fileNames.size());
    for (const std::string& name : storage::SavedFileNames(state.Files(), record))
      fileNames.push_back(record.name + "\\" + name);
    planned.push_back(std::move(base));
  }
  return fine;
}

// The storage helpers in the lambda return no status; RunStorageWork gives their outcome as an
// HRESULT, which Backup can handle like that of the other calls.
HRESULT WriteDescription(IStorage* root, const std::string& text) {
  return storage::RunStorageWork([&] {
    ComPtr<IStream> stream = storage::CreateChildStream(root, storage::ElementName(kBackupStream));
    storage::WriteAll(stream.Get(), text.data(), text.size());
  });
}

// --json wins over --quiet: quiet alone prints nothing, while both together still print the
// object.
void PrintBackup(const Invocation& call, const BackupArguments& arguments, const std::vector<PlannedBase>& planned,
                 LONG files) {
  if (arguments.quiet && !arguments.json) return;
  if (arguments.json) {
    nlohmann::json bases = nlohmann::json::array();
    for (const PlannedBase& base : planned)
      bases.push_back({{"storage", base.entry.storage},
                       {"uuid", base.entry.uuid},
                       {"name", Utf8(base.entry.name)},
                       {"isPublic", base.entry.isPublic},
                       {"owner", Utf8(base.entry.owner)}});
    *call.out << nlohmann::json{{"command", "backup"}, {"file", arguments.file}, {"files", files}, {"bases", bases}}.dump()
              << "\n";
    return;
  }
  *call.out << "backed up " << planned.size() << (planned.size() == 1 ? " base" : " bases") << " (" << files
            << " files) to " << arguments.file << "\n";
  for (const PlannedBase& base : planned) {
    *call.out << "  " << Described(base.entry);
    if (!base.entry.owner.empty()) *call.out << ", owner " << Shown(base.entry.owner);
    *call.out << "\n";
  }
}

}  // namespace

// No file is created until the plan and its description are both complete. From then on each early
// return removes the partial file, and the target itself is touched only by ReplaceWithFile at the
// end.
int Backup(const Invocation& call, const BackupArguments& arguments) {
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return 1;
  std::vector<PlannedBase> planned;
  std::vector<std::string> fileNames;
  if (!PlanBackup(call, catalogue->State(), planned, fileNames)) {
    *call.err << "zexedbase: nothing was backed up\n";
    return 1;
  }
  std::vector<BackedUpBase> entries;
  for (const PlannedBase& base : planned) entries.push_back(base.entry);
  std::string description, error;
  if (!DescribeBackup(entries, description, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  // Ctrl-C belongs to this object until the function returns. Pressed after the last OnProgress,
  // it only sets the flag, and the backup is finished as usual.
  ComPtr<ArchiveProgress> progress = ArchiveProgress::Make(*call.err, ShowBar(arguments.quiet), fileNames);
  if (!progress) return 1;

  // Into a new file beside FILE, put in its place only when whole: a failed
  // or stopped backup leaves an earlier one as it was.
  const fs::path file = HostPath(arguments.file);
  fs::path partial = file;
  // Appended to the name itself, where the operator /= would make a path below it: machine.bak is
  // built as machine.bak.saving.
  partial += ".saving";
  std::error_code ignored;
  // For the failures that carry a status. The bar's line is ended first so that the message starts
  // on a line of its own. The caller releases root beforehand, because a compound file that is
  // still open may not be removable; the error code keeps a failed removal from throwing.
  const auto failed = [&](const std::string& what, HRESULT status) {
    progress->Finish();
    fs::remove(partial, ignored);
    *call.err << "zexedbase: " << what << ": " << Explain(status) << "; " << arguments.file << " is unchanged\n";
    return 1;
  };
  const std::u16string path = platform::ToUtf16(ComponentPath(partial));
  ComPtr<IStorage> root;
  // STGM_CREATE overwrites a partial file that an earlier run left behind. Without STGM_TRANSACTED
  // the storage works in direct mode, so no Commit is needed before it is released.
  HRESULT status = StgCreateDocfile(Ole(path), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, root.Put());
  if (FAILED(status)) return failed("cannot write " + HostPathText(partial), status);
  for (const PlannedBase& base : planned) {
    ComPtr<IStorage> storage;
    status = root->CreateStorage(Ole(platform::ToUtf16(base.entry.storage)),
                                 STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, storage.Put());
    if (SUCCEEDED(status)) {
      // The save counts its files from 0 again for each base; this offset keeps the one bar
      // running on across them.
      progress->BeginPart(base.firstFile);
      Variant selector = Variant::I4(base.position);
      status = catalogue->SaveBaseInStorage(*selector, storage.Get(), progress->Unknown());
    }
    if (FAILED(status)) {
      // Released before failed() runs, which removes the file that root holds open.
      root.Reset();
      return failed("cannot back up " + Described(base.entry), status);
    }
    // A success status alone does not prove a whole save: Stopped tells whether the progress
    // object asked for a stop on the way. One stopped base gives up the entire backup, including
    // the bases already written.
    if (progress->Stopped()) {
      progress->Finish();
      // The child goes before its root, and both before the removal, so that nothing here still
      // holds the file open.
      storage.Reset();
      root.Reset();
      fs::remove(partial, ignored);
      *call.err << "zexedbase: backup stopped; " << arguments.file << " is unchanged\n";
      return kStoppedExit;
    }
  }
  // Written after all the bases, so a file cut short before this point lacks the stream by which a
  // backup is known.
  status = WriteDescription(root.Get(), description);
  // Closes the compound file, which has to happen before it can be moved into place or, on
  // failure, removed.
  root.Reset();
  if (FAILED(status)) return failed("cannot write the description of the backup", status);
  progress->Finish();
  if (!platform::ReplaceWithFile(HostPathText(partial), HostPathText(file))) {
    fs::remove(partial, ignored);
    *call.err << "zexedbase: cannot put the backup in place of " << arguments.file << "\n";
    return 1;
  }
  // FilesDone keeps the count of the last report even after Finish, and is 0 if no file was
  // reported.
  PrintBackup(call, arguments, planned, progress->FilesDone());
  return 0;
}

// ---------------------------------------------------------------- reading

namespace {

struct ReadBase {
  BackedUpBase entry;
  // Stays open from the check in ReadBackup to the call of RestoreBase, so the restore works on
  // the very storage that was looked through.
  ComPtr<IStorage> storage;
  storage::StoredBase stored;
  std::vector<std::string> problems;  // why a restore would refuse it
};

// The backup's description and each base's storage, looked through and
// held against its entry; false with a message when the file is no backup
// or its description cannot be taken.
bool ReadBackup(const Invocation& call, const catalogue::Catalogue& state, IStorage* root, const std::string& file,
                std::vector<ReadBase>& bases) {
  std::vector<BackedUpBase> entries;
  std::string error;
  if (!IsBackup(root)) {
    *call.err << "zexedbase: " << file << " is no backup of a machine (it holds no description \"" << kBackupStream
              << "\"); an archive of one base is read by zexedbase load\n";
    return false;
  }
  if (!ReadBackupDescription(root, entries, error)) {
    *call.err << "zexedbase: cannot read the backup " << file << ": " << error << "\n";
    return false;
  }
  for (const BackedUpBase& entry : entries) {
    ReadBase base;
    base.entry = entry;
    // opened is kept apart from status so that a storage that is missing and one that opens but
    // cannot be read give different messages. Neither ends the loop: the base stays in the list
    // with its problem, and the caller decides what that means.
    const HRESULT opened = storage::RunStorageWork(
        [&] { base.storage = storage::OpenChildStorage(root, storage::ElementName(entry.storage)); });
    HRESULT status = opened;
    if (SUCCEEDED(status)) status = storage::InspectBaseStorage(state, base.storage.Get(), base.stored);
    if (FAILED(opened)) {
      base.problems.push_back("the backup has no storage \"" + entry.storage + "\" for it");
    } else if (FAILED(status)) {
      base.problems.push_back("its storage \"" + entry.storage + "\" cannot be read: " + Explain(status));
    } else {
      const storage::StoredBase& stored = base.stored;
      if (stored.infoTooLong) base.problems.push_back("its \"Info\" holds 1024 bytes or more");
      // The identifier may differ in case, but the name has to match exactly. This catches an
      // entry whose number leads to the storage of another base.
      if (!platform::EqualNoCase(stored.uuid, entry.uuid) || stored.name != entry.name)
        base.problems.push_back("its storage \"" + entry.storage + "\" holds the base " + Shown(stored.name) + " " +
                                Shown(stored.uuid) + ", not the one its entry names");
      for (const storage::StoredDirection& direction : stored.directions) {
        const std::string which = "its direction " + Shown(direction.prefix);
        // An unknown direction gets this problem alone, without a second one for a missing
        // storage. Its file names are looked at in either case.
        if (!direction.known)
          base.problems.push_back(which + " is not one of this machine's system base: it and its files would be lost");
        else if (!direction.hasStorage)
          base.problems.push_back(which + " has no storage in \"Files\"");
        for (const storage::StoredFile& held : direction.files)
          if (!held.plainName)
            base.problems.push_back(which + " holds the file " + Shown(held.name) + ", not a plain file name");
      }
    }
    bases.push_back(std::move(base));
  }
  return true;
}

// ---------------------------------------------------------------- inspect

nlohmann::json DirectionsJson(const storage::StoredBase& stored) {
  nlohmann::json directions = nlohmann::json::array();
  for (const storage::StoredDirection& direction : stored.directions) {
    nlohmann::json files = nlohmann::json::array();
    for (const storage::StoredFile& file : direction.files)
      files.push_back({{"name", Utf8(file.name)}, {"size", file.size}});
    // A genDict without a value and an empty one both become an empty string here; only the text
    // listing of InspectBackup tells them apart.
    directions.push_back({{"prefix", Utf8(direction.prefix)},
                          {"genDict", Utf8(direction.genDict.value_or(""))},
                          {"known", direction.known},
                          {"files", files}});
  }
  return directions;
}

}  // namespace

// The caller opens root and keeps it. The catalogue is made only so that ReadBackup can hold the
// backup against this machine, and nothing is changed through it. Problems of single bases are
// part of the listing and not a failure: the result is still 0, so a script has to look at the
// problems array.
int InspectBackup(const Invocation& call, IStorage* root, const std::string& file, bool asJson) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) {
    *call.err << "zexedbase: out of memory\n";
    return 1;
  }
  std::vector<ReadBase> bases;
  if (!ReadBackup(call, catalogue->State(), root, file, bases)) return 1;
  if (asJson) {
    nlohmann::json list = nlohmann::json::array();
    for (const ReadBase& base : bases) {
      nlohmann::json problems = nlohmann::json::array();
      // The messages quote names taken from the backup, so they need the same conversion as the
      // names themselves.
      for (const std::string& problem : base.problems) problems.push_back(Utf8(problem));
      list.push_back({{"storage", base.entry.storage},
                      {"uuid", base.entry.uuid},
                      {"name", Utf8(base.entry.name)},
                      {"isPublic", base.entry.isPublic},
                      {"owner", Utf8(base.entry.owner)},
                      {"directions", DirectionsJson(base.stored)},
                      {"problems", problems}});
    }
    *call.out << nlohmann::json{{"backup", true}, {"bases", list}}.dump() << "\n";
    return 0;
  }
  *call.out << "backup " << file << ": " << bases.size() << (bases.size() == 1 ? " base" : " bases") << "\n";
  for (const ReadBase& base : bases) {
    *call.out << "  storage " << base.entry.storage << ": " << Described(base.entry);
    if (!base.entry.owner.empty()) *call.out << ", owner " << Shown(base.entry.owner);
    *call.out << "\n";
    for (const storage::StoredDirection& direction : base.stored.directions) {
      *call.out << "    direction " << Shown(direction.prefix) << "  general dictionary "
                << (direction.genDict ? "\"" + Shown(*direction.genDict) + "\"" : std::string("(too long, not used)"))
                << "  " << direction.files.size() << " files\n";
    }
    for (const std::string& problem : base.problems) *call.out << "    restore refuses it: " << problem << "\n";
  }
  return 0;
}

// ---------------------------------------------------------------- restore

namespace {

// The refusals that keep the machine as it is: bases of the backup whose
// identifier is registered (unless replace), and names another base bears.
bool CheckAgainstMachine(const Invocation& call, const catalogue::Catalogue& state, const std::vector<ReadBase>& bases,
                         bool replace) {
  bool fine = true;
  // Tells whether a base of the machine is also in the backup. Its present name then does not
  // count as taken, because it is to be replaced or, without --replace, is refused by its
  // identifier anyway.
  const auto inBackup = [&](const std::string& uuid) {
    for (const ReadBase& base : bases)
      if (platform::EqualNoCase(base.entry.uuid, uuid)) return true;
    return false;
  };
  for (const ReadBase& base : bases) {
    for (std::size_t at = 0; at < state.bases.size(); ++at) {
      const catalogue::BaseRecord& record = state.bases[at];
      const std::string there = std::string(record.isPublic ? "public" : "private") + " base " + Shown(record.name) +
                                " at position " + std::to_string(at);
      // An equal identifier is a clash only without --replace. Otherwise an equal name is one if
      // it is the system base's, or that of a base the backup does not hold. Say the machine has
      // base A named x, and the backup holds A as y and B as x: with --replace B passes, since
      // RestoreOrder puts A first and x is free by the time B comes.
      if (at > 0 && platform::EqualNoCase(record.uuid, base.entry.uuid)) {
        if (!replace) {
          *call.err << "zexedbase: " << Described(base.entry) << " of the backup is on this machine as " << there
                    << "\n";
          fine = false;
        }
      } else if (platform::EqualNoCase(record.name, base.entry.name) && (at == 0 || !inBackup(record.uuid))) {
        *call.err << "zexedbase: " << Described(base.entry) << " of the backup is named like the " << there
                  << (at == 0 ? " (the system base)" : " " + record.uuid) << "; rename one of them first\n";
        fine = false;
      }
    }
  }
  if (!fine && !replace)
    *call.err << "zexedbase: --replace replaces the bases of this machine that the backup holds\n";
  return fine;
}

struct Restored {
  BackedUpBase entry;
  bool replaced = false;
};

void PrintRestored(const Invocation& call, const RestoreArguments& arguments, const std::vector<Restored>& restored) {
  // Positions as a fresh listing gives them.
  ComPtr<component::CatalogueObject> now = component::CreateCatalogue();
  // Gives -1 and leaves record untouched when the catalogue could not be made or does not list the
  // identifier. The restore has already succeeded by then, so the report still goes out, with -1
  // as the position.
  const auto find = [&](const std::string& uuid, catalogue::BaseRecord& record) -> long {
    if (!now) return -1;
    for (std::size_t at = 1; at < now->State().bases.size(); ++at)
      if (platform::EqualNoCase(now->State().bases[at].uuid, uuid)) {
        record = now->State().bases[at];
        return static_cast<long>(at);
      }
    return -1;
  };
  nlohmann::json list = nlohmann::json::array();
  if (arguments.quiet && !arguments.json) return;
  if (!arguments.json)
    *call.out << "restored " << restored.size() << (restored.size() == 1 ? " base" : " bases") << " from "
              << arguments.file << "\n";
  for (const Restored& done : restored) {
    catalogue::BaseRecord record;
    const long position = find(done.entry.uuid, record);
    if (arguments.json) {
      list.push_back({{"uuid", done.entry.uuid},
                      {"name", Utf8(done.entry.name)},
                      {"isPublic", done.entry.isPublic},
                      {"position", position},
                      {"basePath", Utf8(record.basePath)},
                      {"replaced", done.replaced}});
      continue;
    }
    *call.out << "  " << Described(done.entry) << " at position " << position
              << (done.replaced ? ", in place of the base of that identifier" : "") << "\n    folder "
              << Shown(record.basePath) << "\n";
  }
  if (arguments.json)
    *call.out << nlohmann::json{{"command", "restore"}, {"file", arguments.file}, {"restored", list}}.dump() << "\n";
}

// The bases that take the place of registered ones first, so that a name
// a replaced base bears is free for the others.
std::vector<const ReadBase*> RestoreOrder(const catalogue::Catalogue& state, const std::vector<ReadBase>& bases) {
  // Holds pointers into bases, which therefore must neither grow nor go away while the order is in
  // use.
  std::vector<const ReadBase*> order;
  // Keeps the identifiers as the backup spells them, so the exact lookups below work although the
  // match with the machine ignores case.
  std::set<std::string> onMachine;
  for (const ReadBase& base : bases)
    for (std::size_t at = 1; at < state.bases.size(); ++at)
      if (platform::EqualNoCase(state.bases[at].uuid, base.entry.uuid)) onMachine.insert(base.entry.uuid);
  // Two passes over the same list keep the backup's own order within each of the two groups.
  for (const ReadBase& base : bases)
    if (onMachine.count(base.entry.uuid)) order.push_back(&base);
  for (const ReadBase& base : bases)
    if (!onMachine.count(base.entry.uuid)) order.push_back(&base);
  return order;
}

// The names of the files the progress counts, in restore order, and the
// number of each base's first file.
std::vector<std::string> ProgressFileNames(const std::vector<const ReadBase*>& order,
                                           std::map<const ReadBase*, LONG>& firstFile) {
  std::vector<std::string> fileNames;
  for (const ReadBase* base : order) {
    // Bases of 2, 4 and 1 files, in restore order, begin at 0, 2 and 6. The key is the pointer
    // that order holds, so Restore can look the number up as it walks the same list.
    firstFile[base] = static_cast<LONG>(fileNames.size());
    for (const storage::StoredDirection& direction : base->stored.directions)
      for (const storage::StoredFile& stored : direction.files)
        fileNames.push_back(base->entry.name + "\\" + direction.prefix + "\\" + stored.name);
  }
  return fileNames;
}

// What a restore that ends early restored before it ended.
void TellRestoredBefore(const Invocation& call, const std::vector<Restored>& restored) {
  // Bases restored before the end stay on the machine, as nothing here takes them back; the user
  // learns from this list which ones they are.
  if (restored.empty()) {
    *call.err << "zexedbase: no base was restored\n";
    return;
  }
  *call.err << "zexedbase: restored before:";
  for (const Restored& done : restored) *call.err << " " << Shown(done.entry.name) << " " << done.entry.uuid;
  *call.err << "\n";
}

}  // namespace

// Everything that can be refused is checked before the first change. From the loop on, each base
// is restored by itself, so a failure or a stop ends the run with the earlier bases in place and
// the later ones untouched.
int Restore(const Invocation& call, const RestoreArguments& arguments) {
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return 1;
  // Declared before bases, so that on return the child storages held there are released before
  // their root.
  ComPtr<IStorage> root;
  const HRESULT opened = OpenForReading(arguments.file, root);
  if (FAILED(opened)) {
    *call.err << "zexedbase: cannot read " << arguments.file << ": " << Explain(opened) << "\n";
    return 1;
  }
  std::vector<ReadBase> bases;
  if (!ReadBackup(call, catalogue->State(), root.Get(), arguments.file, bases)) return 1;
  bool fine = true;
  // All problems of all bases are printed before the run gives up, so that they can be dealt with
  // at once.
  for (const ReadBase& base : bases)
    for (const std::string& problem : base.problems) {
      *call.err << "zexedbase: " << Described(base.entry) << " of the backup: " << problem << "\n";
      fine = false;
    }
  // The comparison with the machine runs only if the backup itself had no problem; otherwise the
  // second operand is skipped and its messages do not appear.
  if (!fine || !CheckAgainstMachine(call, catalogue->State(), bases, arguments.replace)) {
    *call.err << "zexedbase: nothing was restored\n";
    return 1;
  }

  const std::vector<const ReadBase*> order = RestoreOrder(catalogue->State(), bases);
  std::map<const ReadBase*, LONG> firstFile;
  const std::vector<std::string> fileNames = ProgressFileNames(order, firstFile);
  Bstr user(arguments.user);
  // Comes after the checks, so a refused backup leaves the catalogue's mode alone.
  const HRESULT editing = catalogue->SetEditMode(user.Get(), 1);
  if (FAILED(editing)) return Failed(call, "cannot work in edit mode for " + Shown(arguments.user), editing);
  ComPtr<ArchiveProgress> progress = ArchiveProgress::Make(*call.err, ShowBar(arguments.quiet), fileNames);
  if (!progress) return 1;

  std::vector<Restored> restored;
  for (const ReadBase* base : order) {
    progress->BeginPart(firstFile[base]);
    storage::RestoreOutcome outcome;
    const HRESULT status = catalogue->RestoreBase(base->storage.Get(), base->entry.isPublic ? 1 : 0,
                                                  arguments.replace ? 1 : 0, progress->Unknown(), &outcome);
    if (FAILED(status)) {
      progress->Finish();
      *call.err << "zexedbase: cannot restore " << Described(base->entry) << ": " << Explain(status) << "\n";
      TellRestoredBefore(call, restored);
      return 1;
    }
    // S_FALSE is a success code that FAILED lets through, so a stopped restore needs this test of
    // its own. Without it the base would be listed as restored.
    if (status == S_FALSE) {
      progress->Finish();
      *call.err << "zexedbase: restore stopped; " << Described(base->entry) << " is not restored\n";
      TellRestoredBefore(call, restored);
      return kStoppedExit;
    }
    // The entry is copied, so the report does not depend on bases; a non-empty outcome.replaced
    // marks a base that took the place of another.
    restored.push_back({base->entry, !outcome.replaced.empty()});
  }
  progress->Finish();
  PrintRestored(call, arguments, restored);
  return 0;
}

namespace {

// CLI11 keeps references to the fields and fills them when it parses, after this function has
// returned. The lambda's copy of the shared pointer keeps the object alive until the command runs.
CommandFunction SetUpBackup(CLI::App& app) {
  auto parsed = std::make_shared<BackupArguments>();
  app.add_option("FILE", parsed->file, "the backup (a compound file)")->required();
  app.add_flag("--quiet", parsed->quiet, "no progress bar, and nothing on standard output without --json");
  app.add_flag("--json", parsed->json, "one JSON object");
  return [parsed](const Invocation& call) { return Backup(call, *parsed); };
}

// The one --replace flag reaches both CheckAgainstMachine and RestoreBase, so the check and the
// work follow the same rule.
CommandFunction SetUpRestore(CLI::App& app) {
  auto parsed = std::make_shared<RestoreArguments>();
  app.add_option("FILE", parsed->file, "the backup (a compound file)")->required();
  app.add_flag("--replace", parsed->replace, "replace the bases of this machine that the backup holds");
  AddUserOption(app, parsed->user, "the user the bases are restored in edit mode for (default: the login name)");
  app.add_flag("--quiet", parsed->quiet, "no progress bar, and nothing on standard output without --json");
  app.add_flag("--json", parsed->json, "one JSON object");
  return [parsed](const Invocation& call) { return Restore(call, *parsed); };
}

}  // namespace

ZX_COMMAND("backup", kArchivesGroup, "every public and private base of the machine into one compound file",
           "backup FILE [--quiet] [--json]", SetUpBackup);
ZX_COMMAND("restore", kArchivesGroup,
           "the bases of a backup under their own identifiers, names and roots, in edit mode for USER",
           "restore FILE [--replace] [--user USER] [--quiet] [--json]", SetUpRestore);

}  // namespace zx::tool
