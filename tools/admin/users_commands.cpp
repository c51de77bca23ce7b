// zexedbase deliver, load-user-bases and users: bases delivered for a user
// and the two users lists in the bases folder.
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/console.h"
#include "platform/strings.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/json_writer.h"
#include "tools/admin/storage_path.h"
#include "users/users_list_files.h"
#include "users/users_list_view.h"

namespace zx::tool {
namespace {

using platform::ToUtf8;

std::string Hex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

const OLECHAR* O(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

ComPtr<component::CatalogueObject> NewCatalogue(const Invocation& call) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) *call.err << "zexedbase: out of memory\n";
  return catalogue;
}

// The number the user's newest description in "Backup.dat" has, -1 when it
// cannot be told.
long NewestNumber(const component::CatalogueObject& catalogue, const std::string& user) {
  long newest = -1;
  for (const users::StoredUser& stored : users::ViewUsersList(catalogue.State(), users::kBackupList).users)
    if (stored.name == user)
      for (const users::StoredDescription& description : stored.descriptions) {
        const long number = users::NumberOfName(platform::ToUtf16(description.number));
        if (number > newest) newest = number;
      }
  return newest;
}

struct DeliverArguments {
  std::string file;
  std::string storageName;
  std::string user;
  bool hasStorage = false;
  bool isPublic = false;
};

int Deliver(const Invocation& call, const DeliverArguments& parsed) {
  const std::string& file = parsed.file;
  const std::string& storageName = parsed.storageName;
  const std::string& user = parsed.user;
  const bool hasStorage = parsed.hasStorage;
  const bool isPublic = parsed.isPublic;
  ComPtr<IStorage> root;
  HRESULT status = StgOpenStorage(O(StoragePath(file)), nullptr, users::kOpenForReading, nullptr, 0, root.Put());
  if (FAILED(status) || !root) {
    *call.err << "zexedbase: cannot open the archive " << file << " (" << Hex(status) << ")\n";
    return 1;
  }
  ComPtr<IStorage> source = root;
  if (hasStorage) {
    const std::u16string name = platform::ToUtf16(storageName);
    status = root->OpenStorage(O(name), nullptr, users::kOpenForReading, nullptr, 0, source.Put());
    if (FAILED(status) || !source) {
      *call.err << "zexedbase: the archive " << file << " has no storage " << storageName << " (" << Hex(status)
                << ")\n";
      return 1;
    }
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(call);
  if (!catalogue) return 1;
  const std::size_t before = catalogue->State().bases.size();
  Bstr userText(user);
  status = catalogue->LoadBaseFromStorage2(source.Get(), userText.Get(), isPublic ? 1 : 0, nullptr);
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot deliver the base of " << file << (isPublic ? "" : " for " + ToUtf8(user)) << " ("
              << Hex(status) << ")\n";
    return 1;
  }
  const catalogue::Catalogue& state = catalogue->State();
  if (isPublic) {
    if (state.bases.size() != before + 1) {
      *call.err << "zexedbase: the delivered base is not in the catalogue\n";
      return 1;
    }
    const catalogue::BaseRecord& base = state.bases[before];
    *call.out << "delivered public base " << ToUtf8(base.name) << " at position " << before << "\n  folder "
              << ToUtf8(base.basePath) << "\n";
    return 0;
  }
  const long number = NewestNumber(*catalogue, user);
  if (number < 0) {
    *call.err << "zexedbase: the delivered base is not filed in Backup.dat\n";
    return 1;
  }
  *call.out << "delivered base filed for " << ToUtf8(user) << " as number " << number << " in "
            << ToUtf8(users::ViewUsersList(state, users::kBackupList).path) << "\n";
  return 0;
}

int LoadUserBases(const Invocation& call, const std::string& user) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(call);
  if (!catalogue) return 1;
  Bstr userText(user);
  const HRESULT status = catalogue->LoadUserBases(userText.Get());
  if (FAILED(status)) {
    *call.err << "zexedbase: cannot load the bases of " << ToUtf8(user) << " (" << Hex(status) << ")\n";
    return 1;
  }
  if (status == S_FALSE) {
    *call.out << "nothing was delivered for " << ToUtf8(user) << "\n";
    return 0;
  }
  const catalogue::Catalogue& state = catalogue->State();
  bool any = false;
  for (std::size_t i = 1; i < state.bases.size(); ++i) {
    const catalogue::BaseRecord& base = state.bases[i];
    if (base.isPublic != 0 || base.owner != user) continue;
    *call.out << "loaded base " << ToUtf8(base.name) << " at position " << i << ", owner " << ToUtf8(base.owner)
              << "\n";
    any = true;
  }
  if (!any) *call.out << "no base filed for " << ToUtf8(user) << " could be loaded; its descriptions are removed\n";
  return 0;
}

void PrintList(std::ostream& out, const users::StoredList& list) {
  out << ToUtf8(list.path) << "\n";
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
      for (const users::StoredDirection& direction : d.directions)
        out << "      " << ToUtf8(direction.prefix) << "  "
            << (direction.genDictUsable ? ToUtf8(direction.genDict) : std::string("(too long, not used)")) << "\n";
    }
  }
}

void WriteList(JsonWriter& json, const users::StoredList& list) {
  json.BeginObject();
  json.Member("path", list.path);
  json.Member("status", Hex(list.opened));
  json.Key("users");
  json.BeginArray();
  for (const users::StoredUser& user : list.users) {
    json.BeginObject();
    json.Member("name", user.name);
    json.Key("bases");
    json.BeginArray();
    for (const users::StoredDescription& d : user.descriptions) {
      json.BeginObject();
      json.Member("number", d.number);
      json.Member("name", d.name);
      json.Member("uuid", d.uuid);
      json.Member("status", Hex(d.readable));
      json.Key("directions");
      json.BeginArray();
      for (const users::StoredDirection& direction : d.directions) {
        json.BeginObject();
        json.Member("prefix", direction.prefix);
        json.Member("genDict", direction.genDict);
        json.Member("genDictUsable", direction.genDictUsable ? 1 : 0);
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

int Users(const Invocation& call, bool json) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(call);
  if (!catalogue) return 1;
  const users::StoredList lists[] = {users::ViewUsersList(catalogue->State(), users::kUsersList),
                                     users::ViewUsersList(catalogue->State(), users::kBackupList)};
  if (json) {
    JsonWriter writer(*call.out);
    writer.BeginObject();
    writer.Key("Users.dat");
    WriteList(writer, lists[0]);
    writer.Key("Backup.dat");
    WriteList(writer, lists[1]);
    writer.EndObject();
    *call.out << "\n";
  } else {
    PrintList(*call.out, lists[0]);
    PrintList(*call.out, lists[1]);
  }
  return 0;
}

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
  return [parsed, storage](const Invocation& call) {
    parsed->hasStorage = storage->count() > 0;
    return Deliver(call, *parsed);
  };
}

CommandFunction SetUpLoadUserBases(CLI::App& app) {
  auto user = std::make_shared<std::string>();
  app.add_option("USER", *user, "the user")->required()->check(NotEmpty("the user name"));
  return [user](const Invocation& call) { return LoadUserBases(call, *user); };
}

CommandFunction SetUpUsers(CLI::App& app) {
  auto json = std::make_shared<bool>(false);
  app.add_flag("--json", *json, "one JSON object");
  return [json](const Invocation& call) { return Users(call, *json); };
}

}  // namespace

ZX_COMMAND("deliver", kUsersGroup,
           "the base saved in FILE (or its storage NAME): public, or its files put into the bases folder and its "
           "description filed for USER in Backup.dat",
           "deliver FILE [--storage NAME] --user USER [--public]", SetUpDeliver);
ZX_COMMAND("load-user-bases", kUsersGroup, "the bases filed for USER become USER's registered private bases",
           "load-user-bases USER", SetUpLoadUserBases);
ZX_COMMAND("users", kUsersGroup, "what Users.dat and Backup.dat hold, user by user (read-only)", "users [--json]",
           SetUpUsers);

}  // namespace zx::tool
