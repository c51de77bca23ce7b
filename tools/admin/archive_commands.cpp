// zexedbase save BASE FILE [--storage NAME], load FILE, inspect FILE:
// archives of bases through the catalogue's SaveArchive, SaveBaseInStorage
// and LoadArchive.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/console.h"
#include "platform/file_replace.h"
#include "platform/platform_root.h"
#include "platform/status_text.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "storage/base_inspection.h"
#include "storage/base_writer.h"
#include "storage/statuses.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"
#include "tools/admin/archive_files.h"
#include "tools/admin/archive_progress.h"
#include "tools/admin/backup_format.h"
#include "tools/admin/machine_backup.h"
#include "tools/admin/catalogue_view.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/terminal_text.h"
#include "tools/admin/json_output.h"
#include "tools/admin/reporting.h"
#include "tools/admin/storage_path.h"

namespace zx::tool {
namespace {

namespace fs = std::filesystem;

// One set of arguments serves all three commands, and each fills its own part: save the base, the
// storage name and force, load the user and isPublic, inspect just the file and --json. Fields
// that a command does not offer keep their defaults.
struct ArchiveArguments {
  BaseArgument base;     // save's BASE
  std::string file;      // FILE
  std::string user;
  // Empty means that FILE itself is the archive. The option's check refuses an empty NAME, so Save
  // can choose its way by this field alone.
  std::string storageName;
  bool isPublic = false;
  bool force = false;    // save over an archive of another base
  ReportOptions report;  // --json, --quiet
};

// Decides about the bar alone. The progress object is made in either case, since the commands also
// ask it for the file count and for a stop.
bool ShowProgress(const ArchiveArguments& parsed) {
  return !parsed.report.quiet && platform::StandardErrorIsTerminal();
}

// What a save would replace: an archive (or a storage) that holds another
// base is replaced only with --force, and so is anything that is no archive
// of a base at all. Empty when the save may go ahead, else the refusal.
std::string Replaces(const catalogue::Catalogue& catalogue, IStorage* existing, const catalogue::BaseRecord& base,
                     const std::string& what) {
  // The storage is read with the catalogue at hand, and a failure here means that it cannot be
  // shown to hold the same base, so it counts as something to protect.
  storage::StoredBase stored;
  const HRESULT status = storage::InspectBaseStorage(catalogue, existing, stored);
  if (FAILED(status)) return what + " holds no archive of a base that can be read (" + Explain(status) + ")";
  // Identifiers decide, not names: a base renamed since its last save still replaces its own
  // archive, while another base of the same name is refused.
  if (SameIdentifier(stored.uuid, base.uuid)) return {};
  return what + " holds another base, " + Shown(stored.name) + " (" +
         (stored.uuid.empty() ? std::string("no identifier") : Shown(stored.uuid)) + ")";
}

const std::string kForceHint = "; nothing written (--force replaces it)";

// The selector for a BASE argument, checked against the catalogue first.
bool SelectBase(const Invocation& call, component::CatalogueObject& catalogue, const std::string& base, bool byName,
                long& position) {
  std::string error;
  if (FindBase(catalogue, base, byName, position, error)) return true;
  *call.err << "zexedbase: " << error << "\n";
  return false;
}

// What a save tells when done: the base, its identifier, what it went into.
int TellSaved(const Invocation& call, const ArchiveArguments& parsed, component::CatalogueObject& catalogue,
              long position, const ArchiveProgress& progress, const std::string& into) {
  BaseView view;
  std::string error;
  // The archive is already in place here, so the message says that the base is saved even though
  // its view could not be made and the exit code is that of a refusal.
  if (!ViewBase(catalogue, position, view, error)) return Refused(call, "the base is saved, but " + error);
  Json saved{{"file", parsed.file}, {"files", progress.FilesDone()}, {"base", BaseJson(view)}};
  // The key is left out for a plain archive file, so its presence tells a reader of the JSON that
  // FILE holds the base in a named storage.
  if (!parsed.storageName.empty()) saved["storage"] = parsed.storageName;
  Tell(call, parsed.report,
       "saved base " + Shown(view.name) + " (" + (view.uuid.empty() ? std::string("the system base") : view.uuid) +
           ", " + std::to_string(progress.FilesDone()) + " files) " + into + "\n",
       saved);
  return 0;
}

// FILE's elements, opened for copying into the new file, when FILE is
// there; refused when its storage NAME holds a base that the save would
// replace unasked. 0, or the tool's exit code.
int OpenEarlierArchive(const Invocation& call, const catalogue::Catalogue& state, const catalogue::BaseRecord& record,
                       const ArchiveArguments& parsed, const fs::path& host, const std::u16string& name,
                       ComPtr<IStorage>& earlier) {
  const std::string& file = parsed.file;
  std::error_code ignored;
  // With no FILE there is nothing to copy or to protect: earlier stays null and the caller starts
  // from an empty file.
  if (!fs::exists(host, ignored)) return 0;
  const std::u16string path = platform::ToUtf16(ComponentPath(host));
  // The exclusive open keeps other programs from changing FILE while its elements are copied. The
  // root goes back to the caller in earlier, which must release it before FILE is replaced.
  const HRESULT opened =
      StgOpenStorage(Ole(path), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, earlier.Put());
  if (FAILED(opened)) {
    *call.err << "zexedbase: cannot open " << file << ": " << Explain(opened) << "\n";
    return 1;
  }
  // Force skips the comparison but not the open above, because FILE's other elements have to be
  // copied into the new file even when NAME is replaced unasked.
  if (parsed.force) return 0;
  ComPtr<IStorage> before;
  // When no storage NAME opens there is no earlier base to compare, and the save goes ahead. The
  // storage closes again on return, before the copying begins.
  if (SUCCEEDED(
          earlier->OpenStorage(Ole(name), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, before.Put()))) {
    const std::string refusal =
        Replaces(state, before.Get(), record, "the storage " + parsed.storageName + " of " + file);
    if (!refusal.empty())
      return Refused(call, "cannot save base " + Shown(record.name) + ": " + refusal + kForceHint);
  }
  return 0;
}

// Tells why a save into a storage did not end in FILE's place: stopped, or
// failed while copying FILE's elements or while saving the base.
int TellStorageSaveFailed(const Invocation& call, const ArchiveArguments& parsed, const ArchiveProgress& progress,
                          bool copied, HRESULT status) {
  const std::string& file = parsed.file;
  // The stop is looked at first, since a stopped save can come with a failed status too, and the
  // user who pressed Ctrl-C should get the stop message and its exit code.
  if (progress.Stopped()) {
    *call.err << "zexedbase: save stopped; " << file << " is as it was\n";
    return kStoppedExit;
  }
  // The copied flag tells the two failures apart: false means that FILE's own elements did not get
  // across, true that the base could not be written into NAME.
  if (!copied) {
    *call.err << "zexedbase: cannot copy what " << file << " holds: " << Explain(status) << "; " << file
              << " is as it was\n";
  } else {
    *call.err << "zexedbase: cannot save into storage " << parsed.storageName << " of " << file << ": "
              << Explain(status) << "; " << file << " is as it was\n";
  }
  return 1;
}

// Into FILE's storage NAME, FILE made when missing: a whole new file is
// written beside FILE, holding FILE's other elements unchanged and the base
// in NAME, and put in FILE's place only when complete, so that a failed or
// stopped save never destroys what FILE held (NAME's earlier base
// included).
int SaveIntoStorage(const Invocation& call, component::CatalogueObject& catalogue, long position,
                    const ArchiveArguments& parsed, ArchiveProgress& progress) {
  const std::string& file = parsed.file;
  const fs::path host = HostPath(file);
  fs::path partial = host;
  // Appended to the whole file name, so "law.arc" becomes "law.arc.saving" in the same folder. The
  // replacement at the end therefore stays within one folder and needs no copy across volumes.
  partial += ".saving";
  const std::u16string name = platform::ToUtf16(parsed.storageName);
  std::error_code ignored;
  const catalogue::BaseRecord& record = catalogue.State().bases[static_cast<std::size_t>(position)];
  ComPtr<IStorage> earlier;
  // This runs before the partial file is created, so a refusal leaves nothing to clean up.
  if (const int refused = OpenEarlierArchive(call, catalogue.State(), record, parsed, host, name, earlier);
      refused != 0)
    return refused;
  const std::u16string partialPath = platform::ToUtf16(ComponentPath(partial));
  ComPtr<IStorage> root;
  // STGM_CREATE replaces a partial file left behind by a save that was cut off, so leftovers do
  // not block the next attempt.
  HRESULT status =
      StgCreateDocfile(Ole(partialPath), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, root.Put());
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot write " << HostPathText(partial) << ": " << Explain(status) << "\n";
    return 1;
  }
  // For a new FILE earlier is null and status keeps the S_OK of the creation above, so the save
  // goes on as if the copying had succeeded.
  if (earlier) status = storage::RunStorageWork([&] { storage::CopyElements(earlier.Get(), root.Get(), name); });
  // FILE must be closed before the replacement below, because its exclusive open would stand in
  // the way.
  earlier.Reset();
  // Taken now, because status is overwritten by the next steps; TellStorageSaveFailed needs to
  // know which step failed.
  const bool copied = SUCCEEDED(status);
  ComPtr<IStorage> storage;
  if (copied)
    status = root->CreateStorage(Ole(name), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, storage.Put());
  if (SUCCEEDED(status)) {
    // The base is selected by the position already found, not by the user's text, so the base
    // saved is the very one that was checked against the earlier archive.
    Variant selector = Variant::I4(position);
    status = catalogue.SaveBaseInStorage(*selector, storage.Get(), progress.Unknown());
  }
  progress.Finish();
  // The inner storage goes before its root, and both go before the partial file is removed or
  // moved: while they are open the file is still in use.
  storage.Reset();
  root.Reset();
  // Both are tested because a save can be stopped and still answer success; without the second
  // test an incomplete file would take FILE's place.
  if (FAILED(status) || progress.Stopped()) {
    fs::remove(partial, ignored);
    return TellStorageSaveFailed(call, parsed, progress, copied, status);
  }
  // Up to this call FILE has only been read. If the replacement fails, the partial file is removed
  // so that it does not stay beside FILE.
  if (!platform::ReplaceWithFile(HostPathText(partial), HostPathText(host))) {
    fs::remove(partial, ignored);
    *call.err << "zexedbase: cannot put the saved archive in place of " << file << "; it is as it was\n";
    return 1;
  }
  return TellSaved(call, parsed, catalogue, position, progress,
                   "into storage " + parsed.storageName + " of " + file);
}

// Into a new file beside FILE, renamed into place only when complete, so
// that a failed or stopped save never destroys an earlier archive.
int SaveArchiveFile(const Invocation& call, component::CatalogueObject& catalogue, long position,
                    const ArchiveArguments& parsed, ArchiveProgress& progress) {
  const fs::path file = HostPath(parsed.file);
  std::error_code missing;
  // With --force the earlier file is not even opened here, unlike in a save into a storage, as
  // nothing of it is carried over.
  if (!parsed.force && fs::exists(file, missing)) {
    const catalogue::BaseRecord& record = catalogue.State().bases[static_cast<std::size_t>(position)];
    const std::u16string path = platform::ToUtf16(ComponentPath(file));
    // Its life ends with this block, so the earlier archive is closed again before the replacement
    // further down.
    ComPtr<IStorage> before;
    const HRESULT opened =
        StgOpenStorage(Ole(path), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, before.Put());
    // A file that does not open as a compound file is refused as well, so a mistyped FILE that
    // names, say, a text document is not overwritten without --force.
    const std::string refusal = FAILED(opened) ? HostPathText(file) + " is there and is no archive (" + Explain(opened) + ")"
                                               : Replaces(catalogue.State(), before.Get(), record, HostPathText(file));
    if (!refusal.empty()) return Refused(call, "cannot save base " + Shown(record.name) + ": " + refusal + kForceHint);
  }
  fs::path partial = file;
  partial += ".saving";
  Variant selector = Variant::I4(position);
  Bstr path(ComponentPath(partial));
  const HRESULT status = catalogue.SaveArchive(*selector, path.Get(), progress.Unknown());
  progress.Finish();
  std::error_code ignored;
  // As in SaveIntoStorage, a stop counts even when the call answered success, and the partial file
  // goes in both cases. The stop is told first, with its own exit code.
  if (FAILED(status) || progress.Stopped()) {
    fs::remove(partial, ignored);
    if (progress.Stopped()) {
      *call.err << "zexedbase: save stopped; " << HostPathText(file) << " is unchanged\n";
      return kStoppedExit;
    }
    *call.err << "zexedbase: cannot save base " << parsed.base.text << " to " << HostPathText(file) << ": "
              << Explain(status) << "\n";
    return 1;
  }
  // SaveArchive has returned by now and the partial file is complete, so the earlier archive is
  // given up only at this last step.
  if (!platform::ReplaceWithFile(HostPathText(partial), HostPathText(file))) {
    fs::remove(partial, ignored);
    *call.err << "zexedbase: cannot put the saved archive in place of " << HostPathText(file) << "\n";
    return 1;
  }
  return TellSaved(call, parsed, catalogue, position, progress, "to " + HostPathText(file));
}

// The steps go from harmless to lasting: open the catalogue, find the base, check its file names,
// make the progress, and only then write. Both ways of saving rely on the position being valid,
// which SelectBase has settled by then.
int Save(const Invocation& call, const ArchiveArguments& parsed) {
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return 1;
  long position = -1;
  if (!SelectBase(call, *catalogue, parsed.base.text, parsed.base.byName, position)) return 1;
  // What a reader would refuse is never saved: told before anything is written.
  std::string refused;
  if (const HRESULT named = storage::CheckSavedNames(
          catalogue->State().Files(), catalogue->State().bases[static_cast<std::size_t>(position)], &refused);
      FAILED(named)) {
    *call.err << "zexedbase: cannot save base " << parsed.base.text << ": the file " << Shown(refused)
              << " has a name that no reader of the archive takes: " << Explain(named) << "; nothing was written\n";
    return 1;
  }
  // Counts every file anew even without a bar: progress also carries Ctrl-C.
  ComPtr<ArchiveProgress> progress = ArchiveProgress::Make(
      *call.err, ShowProgress(parsed),
      storage::SavedFileNames(catalogue->State().Files(), catalogue->State().bases[static_cast<std::size_t>(position)]));
  if (!progress) return 1;
  if (!parsed.storageName.empty()) return SaveIntoStorage(call, *catalogue, position, parsed, *progress);
  return SaveArchiveFile(call, *catalogue, position, parsed, *progress);
}

// The archive looked through on this machine; false with a message.
bool InspectFile(const Invocation& call, const catalogue::Catalogue& catalogue, const std::string& file,
                 storage::StoredBase& base) {
  if (const std::string problem = InputFileProblem(file); !problem.empty()) {
    *call.err << "zexedbase: cannot read " << file << " as an archive of a base: " << problem << "\n";
    return false;
  }
  const std::u16string path = platform::ToUtf16(ComponentPath(HostPath(file)));
  // Local on purpose: the exclusive hold on the file ends when this function returns, and Load can
  // then have the catalogue open the same file.
  ComPtr<IStorage> root;
  HRESULT status = StgOpenStorage(Ole(path), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, root.Put());
  // The catalogue is passed along because the result depends on this machine: a direction that it
  // does not have is marked as not known.
  if (SUCCEEDED(status)) status = storage::InspectBaseStorage(catalogue, root.Get(), base);
  if (SUCCEEDED(status)) return true;
  *call.err << "zexedbase: cannot read " << file << " as an archive of a base: " << Explain(status) << "\n";
  return false;
}

// The files a load restores, in its order.
std::vector<std::string> RestoredFileNames(const storage::StoredBase& base) {
  std::vector<std::string> names;
  // Directions not known here are passed over by a load, so their files must not be counted. With
  // "er" known and "re" not, an archive holding gendict.er in "er" and two files in "re" gives the
  // single name "er\gendict.er".
  for (const storage::StoredDirection& direction : base.directions)
    if (direction.known)
      for (const storage::StoredFile& file : direction.files) names.push_back(direction.prefix + "\\" + file.name);
  return names;
}

int Load(const Invocation& call, const ArchiveArguments& parsed) {
  std::string error;
  const std::string& file = parsed.file;
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return 1;
  storage::StoredBase stored;
  // The archive is looked through before edit mode is switched on, so an unreadable file ends the
  // command before anything is changed. What is found also gives the progress its file names.
  if (!InspectFile(call, catalogue->State(), file, stored)) return 1;
  Bstr user(parsed.user);
  // Edit mode has to be on before the load. It also has a later effect: the final release of a
  // catalogue in edit mode writes the user's entry into the users list.
  catalogue->SetEditMode(user.Get(), 1);
  ComPtr<ArchiveProgress> progress = ArchiveProgress::Make(*call.err, ShowProgress(parsed), RestoredFileNames(stored));
  if (!progress) return 1;
  Bstr path(ComponentPath(HostPath(file)));
  const HRESULT status = catalogue->LoadArchive(path.Get(), parsed.isPublic ? 1 : 0, progress->Unknown());
  progress->Finish();
  // Failure is handled before the stop, because the removal below counts on a load that answered
  // success and so has its new base at the end of the list.
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot load " << file << ": " << Explain(status) << "\n";
    return 1;
  }
  // A reference to the live list, read after the load. The new base is the last record: with four
  // bases before, the list has five and the new one is at position 4, which is what size() - 1
  // gives.
  const catalogue::RecordList<catalogue::BaseRecord>& bases = catalogue->State().bases;
  if (progress->Stopped()) {
    // Nothing is added by a stopped load: the base restored in part, the
    // last one listed, goes again with its folder and keys.
    const HRESULT removed = catalogue->RemoveBase(*Variant::I4(static_cast<LONG>(bases.size() - 1)));
    // If the removal fails the partly restored base is still there, so this ends with 1 and not
    // with the stop's exit code, which promises that nothing was added.
    if (FAILED(removed)) {
      *call.err << "zexedbase: load stopped after " << progress->FilesDone()
                << " files; the partly restored base could not be removed: " << Explain(removed) << "\n";
      return 1;
    }
    *call.err << "zexedbase: load stopped after " << progress->FilesDone()
              << " files; the partly restored base was removed, nothing was added\n";
    return kStoppedExit;
  }
  BaseView view;
  // The new base is looked up by identifier and by public or private, not by its position in this
  // catalogue. What is told is thus a fresh view and not the record held in memory.
  if (!FreshView(bases[bases.size() - 1].uuid, view, error, bases[bases.size() - 1].isPublic)) {
    *call.err << "zexedbase: the base is loaded, but " << error << "\n";
    return 1;
  }
  Tell(call, parsed.report,
       std::string("loaded ") + (view.isPublic ? "public" : "private") + " base " + Shown(view.name) + " " +
           PositionText(view) + "\n" + BaseLines(view),
       Json{{"file", file}, {"files", progress->FilesDone()}, {"base", BaseJson(view)}});
  return 0;
}

// Names from the archive go through Shown before they reach the terminal, since they are whatever
// the file's writer put there. File is the user's own argument and is printed as given.
void PrintInspection(std::ostream& out, const std::string& file, const storage::StoredBase& base) {
  out << "archive " << file << "\n  name        " << Shown(base.name) << "\n  identifier  "
      << Shown(base.uuid) << "\n";
  if (base.infoTooLong) out << "  \"Info\" holds 1024 bytes or more: a reader refuses the archive\n";
  for (const storage::StoredDirection& direction : base.directions) {
    // genDict is optional: a missing value prints the note about its length, while an empty one
    // prints as a pair of quotes.
    out << "  direction " << Shown(direction.prefix) << "  general dictionary "
        << (direction.genDict ? "\"" + Shown(*direction.genDict) + "\"" : std::string("(too long, not used)"));
    // The two notes are independent, so one direction can carry both. Its files are listed even
    // when it is not known here, because the aim is to show what the archive holds.
    if (!direction.known) out << "  (not on this machine: passed over)";
    if (!direction.hasStorage) out << "  (no storage in \"Files\")";
    out << "\n";
    for (const storage::StoredFile& stored : direction.files)
      out << "    " << Shown(stored.name) << "  " << stored.size << " bytes"
          << (stored.plainName ? "" : "  (not a plain file name: a reader refuses the archive)") << "\n";
  }
  for (const std::string& path : base.ignored) out << "  passed over: " << Shown(path) << "\n";
}

// The object gives the contents alone. The remarks about what a reader refuses or what this
// machine does not have belong to the text form, so a new remark there does not alter the JSON.
void WriteInspection(std::ostream& out, const storage::StoredBase& base) {
  Json directions = Json::array();
  for (const storage::StoredDirection& direction : base.directions) {
    Json files = Json::array();
    for (const storage::StoredFile& stored : direction.files)
      files.push_back(Json{{"name", JsonText(stored.name)}, {"size", stored.size}});
    // A missing genDict is written as an empty string, so the key is present for each direction
    // and its value is a string.
    directions.push_back(Json{{"prefix", JsonText(direction.prefix)},
                              {"genDict", JsonText(direction.genDict.value_or(""))},
                              {"files", files}});
  }
  Json ignored = Json::array();
  for (const std::string& path : base.ignored) ignored.push_back(JsonText(path));
  WriteJson(out, Json{{"name", JsonText(base.name)},
                      {"uuid", JsonText(base.uuid)},
                      {"directions", directions},
                      {"ignored", ignored}});
}

// Two kinds of file are accepted, and the backup test must come first, since a backup is not laid
// out as a base and InspectFile would report it as unreadable.
int Inspect(const Invocation& call, const ArchiveArguments& parsed) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) {
    *call.err << "zexedbase: out of memory\n";
    return 1;
  }
  {
    // A backup of a machine is told apart by its description.
    const std::u16string path = StoragePath(parsed.file);
    // Held just for this block: the exclusive open must be gone before InspectFile opens the same
    // file. A failure to open is not told here, because InspectFile meets it again and gives the
    // message.
    ComPtr<IStorage> root;
    if (SUCCEEDED(StgOpenStorage(Ole(path), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, root.Put())) &&
        IsBackup(root.Get()))
      return InspectBackup(call, root.Get(), parsed.file, parsed.report.json);
  }
  storage::StoredBase base;
  if (!InspectFile(call, catalogue->State(), parsed.file, base)) return 1;
  if (parsed.report.json) {
    WriteInspection(*call.out, base);
  } else {
    PrintInspection(*call.out, parsed.file, base);
  }
  return 0;
}

// The options are bound to fields of parsed and filled in when the command line is read, after
// this function has returned. The shared pointer, captured by value in the returned function,
// keeps those fields alive until the command runs.
CommandFunction SetUpSave(CLI::App& app) {
  auto parsed = std::make_shared<ArchiveArguments>();
  AddBaseArgument(app, parsed->base);
  app.add_option("FILE", parsed->file, "the archive (a compound file)")->required();
  // The check keeps an empty NAME from being taken for no --storage at all, which would make the
  // save replace the whole of FILE.
  app.add_option("--storage", parsed->storageName, "into the storage NAME of FILE (made when missing)")
      ->type_name("NAME")
      ->check(NotEmpty("the storage name"));
  app.add_flag("--force", parsed->force, "replace an archive (or storage) that holds another base, or no base");
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return Save(call, *parsed); };
}

// Neither a name nor --force is offered: a load adds a new base and replaces none, so there is
// nothing to confirm.
CommandFunction SetUpLoad(CLI::App& app) {
  auto parsed = std::make_shared<ArchiveArguments>();
  app.add_option("FILE", parsed->file, "the archive (a compound file)")->required();
  app.add_flag("--public", parsed->isPublic, "a public base instead of a private one");
  AddUserOption(app, parsed->user, "the user the base is loaded in edit mode for (default: the login name)");
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return Load(call, *parsed); };
}

// Takes --json by itself instead of the report options, as the inspection is the command's whole
// result and a quiet form would leave nothing.
CommandFunction SetUpInspect(CLI::App& app) {
  auto parsed = std::make_shared<ArchiveArguments>();
  app.add_option("FILE", parsed->file, "the archive (a compound file)")->required();
  app.add_flag("--json", parsed->report.json, "one JSON object");
  return [parsed](const Invocation& call) { return Inspect(call, *parsed); };
}

}  // namespace

// The usage line is written by hand, so an option added in SetUpSave has to be added here too.
ZX_COMMAND("save", kArchivesGroup, "a base with its files into an archive (or into storage NAME of FILE)",
           "save BASE FILE [--name] [--storage NAME] [--force] [--json|--quiet]", SetUpSave);
ZX_COMMAND("load", kArchivesGroup, "an archive as a new base, in edit mode for USER",
           "load FILE [--public] [--user USER] [--json|--quiet]", SetUpLoad);
ZX_COMMAND("inspect", kArchivesGroup, "what an archive holds and what a reader would pass over; changes nothing",
           "inspect FILE [--json]", SetUpInspect);

}  // namespace zx::tool
