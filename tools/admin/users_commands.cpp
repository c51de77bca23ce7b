// zexedbase deliver, load-user-bases and users: bases delivered for a user
// and the two users lists in the bases folder.
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/registered_base.h"
#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/console.h"
#include "platform/status_text.h"
#include "platform/strings.h"
#include "tools/admin/archive_files.h"
#include "tools/admin/catalogue_sessions.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/reporting.h"
#include "tools/admin/terminal_text.h"
#include "tools/admin/json_output.h"
#include "tools/admin/storage_path.h"
#include "tools/admin/terminal_text.h"
#include "storage/base_inspection.h"
#include "storage/statuses.h"
#include "users/user_delivery.h"
#include "users/users_list_files.h"
#include "users/users_list_view.h"

namespace zx::tool {
namespace {

using platform::ToUtf8;

// Makes a catalogue without the load and system base checks of OpenCatalogue. An empty result
// means the object could not be made and the error stream already says so, so callers just return
// 1.
ComPtr<component::CatalogueObject> NewCatalogue(const Invocation& call) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) *call.err << "zexedbase: out of memory\n";
  TrackCatalogue(catalogue, *call.err);
  return catalogue;
}

// The number the user's newest description in "Backup.dat" has, -1 when it
// cannot be told.
long NewestNumber(const component::CatalogueObject& catalogue, const std::string& user) {
  // Stays -1 when the user has no entry, or none whose number can be read as one.
  long newest = -1;
  for (const users::StoredUser& stored : users::ViewUsersList(catalogue.State(), users::kBackupList).users)
    if (stored.name == user)
      for (const users::StoredDescription& description : stored.descriptions) {
        // Compared as numbers, not as text: for entries 9 and 10 the answer is 10, where a text
        // comparison would pick 9.
        const long number = users::NumberOfName(platform::ToUtf16(description.number));
        if (number > newest) newest = number;
      }
  return newest;
}

// What a failed delivery means, in words.
std::string DeliveryFailure(HRESULT status) {
  if (status == users::kRegisteredUnderOtherRoot)
    return "its identifier is registered under the other root, and a base is never registered under both (" +
           Hex(status) + ")";
  if (status == storage::kFileNameRefused)
    return "the archive holds a name that would not stay a plain name inside the base's folder (" + Hex(status) + ")";
  return Explain(status);
}

// Whether the archive may be delivered: what a reader refuses is refused
// here too, and a base registered on this machine under the stored
// identifier is replaced only when asked for, since the delivery writes
// over its files and its registration.
bool MayDeliver(const Invocation& call, const catalogue::Catalogue& state, IStorage* source, const std::string& file,
                bool replace) {
  storage::StoredBase stored;
  HRESULT status = storage::InspectBaseStorage(state, source, stored);
  // Runs only after an inspection that succeeded, because it judges what the inspection put into
  // stored.
  if (SUCCEEDED(status)) status = storage::RefusedByReaders(stored, true);
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot deliver " << file << ": " << DeliveryFailure(status) << "\n";
    return false;
  }
  // --replace waives only the question of an existing registration; an archive refused above stays
  // refused with it.
  if (replace) return true;
  // The first root that has the identifier ends the search with a refusal. HKEY_LOCAL_MACHINE is
  // asked first and gives the word "public" in the message, HKEY_CURRENT_USER the word "private".
  for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (!catalogue::IsRegisteredUnder(state, root, stored.uuid)) continue;
    // Only for the message: the name stays empty when no listed base has the identifier, and the
    // text then leaves it out. Identifiers are compared without regard to case, so the same one in
    // capitals still matches.
    std::string name;
    for (const catalogue::BaseRecord& base : state.bases)
      if (platform::EqualNoCase(base.uuid, stored.uuid)) name = base.name;
    *call.err << "zexedbase: the base of " << file << " has the identifier " << Shown(stored.uuid)
              << " of the registered " << (root == HKEY_LOCAL_MACHINE ? "public" : "private") << " base"
              << (name.empty() ? std::string() : " " + Shown(name))
              << "; delivering it would replace that base's files and registration (give --replace to do so)\n";
    return false;
  }
  return true;
}

struct DeliverArguments {
  std::string file;
  std::string storageName;
  std::string user;
  // Not bound to an option: the command's function sets it from the option's count just before
  // Deliver runs, and OpenDeliverySource picks the source by it.
  bool hasStorage = false;
  bool isPublic = false;
  ReportOptions report;
  bool replace = false;
};

// Opens what a delivery reads: the archive's root storage, or the storage
// of that name inside it. 0, or the tool's exit code when it cannot.
int OpenDeliverySource(const Invocation& call, const DeliverArguments& parsed, ComPtr<IStorage>& source) {
  const std::string& file = parsed.file;
  ComPtr<IStorage> root;
  HRESULT status = StgOpenStorage(Ole(StoragePath(file)), nullptr, users::kOpenForReading, nullptr, 0, root.Put());
  // Success without an object counts as a failure too and is explained as E_FAIL, so Explain is
  // not handed a success status.
  if (FAILED(status) || !root)
    return Refused(call, "cannot open the archive " + file + ": " + Explain(FAILED(status) ? status : E_FAIL));
  source = root;
  if (parsed.hasStorage) {
    const std::u16string name = platform::ToUtf16(parsed.storageName);
    status = root->OpenStorage(Ole(name), nullptr, users::kOpenForReading, nullptr, 0, source.Put());
    if (FAILED(status) || !source)
      return Refused(call, "the archive " + file + " has no storage " + parsed.storageName + ": " +
                               Explain(FAILED(status) ? status : E_FAIL));
  }
  return 0;
}

// Tells of a public base delivered: the base the catalogue lists now at
// position `added`.
int TellPublicDelivery(const Invocation& call, const DeliverArguments& parsed, const catalogue::Catalogue& state,
                       std::size_t added) {
  // The list must have grown by exactly one. With 4 bases before the delivery, added is 4, the
  // size must now be 5 and the new base is bases[4]; checking first also keeps the index below in
  // range.
  if (state.bases.size() != added + 1) return Refused(call, "the delivered base is not in the catalogue");
  BaseView view;
  std::string error;
  // The delivery is already done here and is not undone, so the message says so although the exit
  // code is 1.
  if (!FreshView(state.bases[added].uuid, view, error, 1)) return Refused(call, "the base is delivered, but " + error);
  Tell(call, parsed.report,
       "delivered public base " + Shown(view.name) + " " + PositionText(view) + "\n" + BaseLines(view),
       Json{{"file", parsed.file}, {"base", BaseJson(view)}});
  return 0;
}

// Tells of a base filed for a user: the newest description of the user in
// the backup list.
int TellFiledDelivery(const Invocation& call, const DeliverArguments& parsed, component::CatalogueObject& catalogue) {
  const std::string& user = parsed.user;
  // The number does not come from the delivery call but is looked up afterwards: the user's
  // highest number in the backup list is taken as the entry just filed.
  const long number = NewestNumber(catalogue, user);
  if (number < 0) return Refused(call, "the delivered base is not filed in Backup.dat");
  const catalogue::Catalogue& state = catalogue.State();
  const std::string list = ToUtf8(users::ViewUsersList(state, users::kBackupList).path);
  // Filled by a second walk over the list, which reads each number with NumberOfName as
  // NewestNumber does, so both walks agree on the entry. If two entries had the same number, the
  // later one's values would be kept.
  std::string uuid;
  std::string name;
  for (const users::StoredUser& stored : users::ViewUsersList(state, users::kBackupList).users)
    if (stored.name == user)
      for (const users::StoredDescription& description : stored.descriptions)
        if (users::NumberOfName(platform::ToUtf16(description.number)) == number) {
          uuid = description.uuid;
          name = description.name;
        }
  Tell(call, parsed.report,
       "delivered base " + Shown(name) + " (" + Shown(uuid) + ") filed for " + ToUtf8(user) + " as number " +
           std::to_string(number) + " in " + list + "\n",
       Json{{"file", parsed.file}, {"user", JsonText(user)}, {"number", number}, {"list", list},
            {"uuid", JsonText(uuid)}, {"name", JsonText(name)}});
  return 0;
}

// Goes from checks to change: the file's kind, the archive, the catalogue and MayDeliver can each
// end the command with 1 before LoadBaseFromStorage2 is called. isPublic then chooses the report.
int Deliver(const Invocation& call, const DeliverArguments& parsed) {
  const std::string& file = parsed.file;
  const bool isPublic = parsed.isPublic;
  // Asked before the file is opened as a compound file, because opening a pipe could wait for its
  // other end.
  if (const std::string problem = InputFileProblem(file); !problem.empty())
    return Refused(call, "cannot deliver " + file + ": " + problem);
  ComPtr<IStorage> source;
  if (const int refused = OpenDeliverySource(call, parsed, source); refused != 0) return refused;
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(call);
  if (!catalogue) return 1;
  if (!MayDeliver(call, catalogue->State(), source.Get(), file, parsed.replace)) return 1;
  // Must be taken before the load: TellPublicDelivery uses this count as the position of the new
  // last base. A filed delivery does not use it.
  const std::size_t before = catalogue->State().bases.size();
  Bstr userText(parsed.user);
  const HRESULT status = catalogue->LoadBaseFromStorage2(source.Get(), userText.Get(), isPublic ? 1 : 0, nullptr);
  if (FAILED(status))
    return Refused(call, "cannot deliver the base of " + file + (isPublic ? "" : " for " + ToUtf8(parsed.user)) +
                             ": " + DeliveryFailure(status));
  return isPublic ? TellPublicDelivery(call, parsed, catalogue->State(), before)
                  : TellFiledDelivery(call, parsed, *catalogue);
}

int LoadUserBases(const Invocation& call, const std::string& user, const ReportOptions& report) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(call);
  if (!catalogue) return 1;
  Bstr userText(user);
  const HRESULT status = catalogue->LoadUserBases(userText.Get());
  if (FAILED(status)) return Failed(call, "cannot load the bases of " + ToUtf8(user), status);
  Json loaded = Json::array();
  std::string text;
  // S_FALSE is a success code, so the FAILED test above lets it through and it has to be told
  // apart here.
  if (status == S_FALSE) {
    text = "nothing was delivered for " + ToUtf8(user) + "\n";
  } else {
    const catalogue::Catalogue& state = catalogue->State();
    // Starts at 1, so the base at position 0 is left out whatever its owner.
    for (std::size_t i = 1; i < state.bases.size(); ++i) {
      const catalogue::BaseRecord& base = state.bases[i];
      if (base.isPublic != 0 || base.owner != user) continue;
      BaseView view;
      std::string error;
      // Leaves without Tell: the lines gathered so far are dropped, while the bases stay loaded.
      if (!ViewBase(*catalogue, static_cast<long>(i), view, error))
        return Refused(call, "the bases are loaded, but " + error);
      // Loaded for USER, who is not necessarily the user running the tool:
      // the position is the one in USER's own listing.
      text += "loaded base " + Shown(view.name) + " at position " + std::to_string(i) + " (" + Shown(view.uuid) +
              "), owner " + ToUtf8(base.owner) + "\n";
      loaded.push_back(BaseJson(view));
    }
    if (loaded.empty()) text = "no base filed for " + ToUtf8(user) + " could be loaded; its descriptions are removed\n";
  }
  // With --json, bases is an empty array both when nothing was delivered and when nothing could be
  // loaded; only the text tells these apart. Both end with 0.
  Tell(call, report, text, Json{{"user", JsonText(user)}, {"bases", loaded}});
  return 0;
}

void PrintList(std::ostream& out, const users::StoredList& list) {
  out << ToUtf8(list.path) << "\n";
  // A list that was not opened ends here, so "no users" below is said only of one that was.
  if (FAILED(list.opened)) {
    const bool missing = list.opened == STG_E_FILENOTFOUND || list.opened == STG_E_PATHNOTFOUND;
    out << (missing ? "  not there" : "  cannot be read (" + Hex(list.opened) + ")") << "\n";
    return;
  }
  if (list.users.empty()) out << "  no users\n";
  for (const users::StoredUser& user : list.users) {
    out << "  user " << ToUtf8(user.name) << "\n";
    for (const users::StoredDescription& d : user.descriptions) {
      out << "    " << ToUtf8(d.number) << "  " << ToUtf8(d.name) << "  " << ToUtf8(d.uuid);
      if (FAILED(d.readable)) out << "  (passed over by readers: " << Hex(d.readable) << ")";
      out << "\n";
      // An unusable genDict is hidden here, while ListJson gives it together with its flag.
      for (const users::StoredDirection& direction : d.directions)
        out << "      " << ToUtf8(direction.prefix) << "  "
            << (direction.genDictUsable ? ToUtf8(direction.genDict) : std::string("(too long, not used)")) << "\n";
    }
  }
}

// A number of the users list ("1", "2", ...) as a number; the text itself
// when it is none (a list written by another program).
Json NumberJson(const std::string& number) {
  // "2" becomes the number 2, while text that gives a negative value stays text, so a reader of
  // the JSON must accept both kinds.
  const long value = users::NumberOfName(platform::ToUtf16(number));
  return value >= 0 ? Json(value) : JsonText(number);
}

Json ListJson(const users::StoredList& list) {
  Json users = Json::array();
  for (const users::StoredUser& user : list.users) {
    Json bases = Json::array();
    for (const users::StoredDescription& d : user.descriptions) {
      Json directions = Json::array();
      for (const users::StoredDirection& direction : d.directions)
        directions.push_back(Json{{"prefix", JsonText(direction.prefix)},
                                  {"genDict", JsonText(direction.genDict)},
                                  {"genDictUsable", direction.genDictUsable}});
      bases.push_back(Json{{"number", NumberJson(d.number)},
                           {"name", JsonText(d.name)},
                           {"uuid", JsonText(d.uuid)},
                           {"readable", SUCCEEDED(d.readable)},
                           {"status", Hex(d.readable)},
                           {"directions", directions}});
    }
    users.push_back(Json{{"name", JsonText(user.name)}, {"bases", bases}});
  }
  // "found" is false for any list that failed to open, not only for a missing one; "status" shows
  // which failure it was.
  return Json{{"path", JsonText(list.path)},
              {"found", SUCCEEDED(list.opened)},
              {"status", Hex(list.opened)},
              {"users", users}};
}

int Users(const Invocation& call, bool json) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(call);
  if (!catalogue) return 1;
  // The notes are held by the catalogue object, so it has to stay alive until they are told in the
  // last line.
  users::ListNotes& notes = catalogue->UsersListNotes();
  // Both lists are read before anything is printed, Users.dat first, as a braced list is evaluated
  // in order. The same notes are passed to both.
  const users::StoredList lists[] = {users::ViewUsersList(catalogue->State(), users::kUsersList, &notes),
                                     users::ViewUsersList(catalogue->State(), users::kBackupList, &notes)};
  if (json) {
    WriteJson(*call.out, Json{{"Users.dat", ListJson(lists[0])}, {"Backup.dat", ListJson(lists[1])}});
  } else {
    PrintList(*call.out, lists[0]);
    PrintList(*call.out, lists[1]);
  }
  // Asked last, so that what could be read is printed even when the command ends with 1.
  return TellUnreadableLists(call, notes) ? 1 : 0;
}

// Runs before the command line is parsed, so it only binds options to fields. The shared pointer
// in the returned function keeps those fields alive while the parser writes to them and until the
// command runs.
CommandFunction SetUpDeliver(CLI::App& app) {
  auto parsed = std::make_shared<DeliverArguments>();
  app.add_option("FILE", parsed->file, "the archive")->required();
  CLI::Option* storage = app.add_option("--storage", parsed->storageName, "the storage NAME of FILE holding the base")
                             ->type_name("NAME")
                             ->check(NotEmpty("the storage name"));
  app.add_option("--user", parsed->user, "the user the base is delivered for")
      ->type_name("USER")
      ->required()
      ->check(NotEmpty("the user name"));
  app.add_flag("--public", parsed->isPublic, "public and registered at the end of the catalogue instead");
  app.add_flag("--replace", parsed->replace,
               "also when the stored identifier is a base registered on this machine, whose files and "
               "registration the delivery then replaces");
  AddReportOptions(app, parsed->report);
  // The option belongs to app, so app must outlive this function. Its count is known only after
  // parsing, which is why it is read here and not above.
  return [parsed, storage](const Invocation& call) {
    parsed->hasStorage = storage->count() > 0;
    return Deliver(call, *parsed);
  };
}

// Both values live in shared pointers for the same reason as in SetUpDeliver: the parser still
// refers to them after this function has returned.
CommandFunction SetUpLoadUserBases(CLI::App& app) {
  auto user = std::make_shared<std::string>();
  auto report = std::make_shared<ReportOptions>();
  app.add_option("USER", *user, "the user")->required()->check(NotEmpty("the user name"));
  AddReportOptions(app, *report);
  return [user, report](const Invocation& call) { return LoadUserBases(call, *user, *report); };
}

// Binds --json alone instead of calling AddReportOptions, so this command has no --quiet.
CommandFunction SetUpUsers(CLI::App& app) {
  auto json = std::make_shared<bool>(false);
  app.add_flag("--json", *json, "one JSON object");
  return [json](const Invocation& call) { return Users(call, *json); };
}

}  // namespace

ZX_COMMAND("deliver", kUsersGroup,
           "the base saved in FILE (or its storage NAME): public, or its files put into the bases folder and its "
           "description filed for USER in Backup.dat",
           "deliver FILE [--storage NAME] --user USER [--public] [--replace] [--json|--quiet]", SetUpDeliver);
ZX_COMMAND("load-user-bases", kUsersGroup, "the bases filed for USER become USER's registered private bases",
           "load-user-bases USER [--json|--quiet]", SetUpLoadUserBases);
ZX_COMMAND("users", kUsersGroup, "what Users.dat and Backup.dat hold, user by user (read-only)", "users [--json]",
           SetUpUsers);

}  // namespace zx::tool
