// zexedbase add NAME [--public], remove BASE, rename BASE NEWNAME: changing
// the set of bases through the catalogue, in edit mode for the user given by
// --user (default: the login name).
#include <ostream>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/console.h"
#include "platform/platform_root.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tools/admin/catalogue_view.h"
#include "tools/admin/commands.h"
#include "tools/admin/reporting.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

// What ParseEdit leaves for Add, Remove and Rename: words holds the arguments that are not
// options, in their order, and each command checks their number itself.
struct EditArguments {
  std::vector<std::string> words;
  std::string user;
  bool isPublic = false;
  bool byName = false;  // BASE is a name even when it is a number
};

// Splits off --user USER and, where allowed, --public or --name; false on a
// bad option.
bool ParseEdit(std::vector<std::string> args, bool publicAllowed, EditArguments& parsed, std::string& error) {
  // Set before the options are read, so --user replaces it; when --user is given twice, the last
  // one counts.
  parsed.user = platform::CurrentUserName();
  // Commands with --public have no --name and the other way round, so "add X --name" and "remove X
  // --public" both end as unknown options. args is a copy, so taking the option out leaves the
  // caller's words alone.
  if (!publicAllowed) parsed.byName = TakeNameOption(args);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--user") {
      // The comma expression stores the message and returns false in one statement.
      if (i + 1 >= args.size()) return error = "--user needs a user name", false;
      parsed.user = args[++i];
    } else if (args[i] == "--public" && publicAllowed) {
      parsed.isPublic = true;
    } else if (args[i].rfind("--", 0) == 0) {
      // The test looks for "--" at position 0 only, so a word starting with two dashes cannot
      // serve as a name, while "a--b" can.
      return error = "unknown option " + args[i], false;
    } else {
      parsed.words.push_back(args[i]);
    }
  }
  return true;
}

// A catalogue in edit mode for the user; empty, with the reason told, when
// there is none to edit.
ComPtr<component::CatalogueObject> EditCatalogue(const Invocation& call, const std::string& user) {
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return {};
  Bstr editUser(user);
  // A catalogue that did not enter edit mode is not handed out, so the commands below can take a
  // non-empty pointer as ready for changes.
  if (const HRESULT status = catalogue->SetEditMode(editUser.Get(), 1); FAILED(status)) {
    Failed(call, "cannot enter edit mode", status);
    return {};
  }
  return catalogue;
}

int Add(const Invocation& call) {
  EditArguments parsed;
  std::string error;
  // error stays empty when only the number of words is wrong, and then the usage is printed alone.
  if (!ParseEdit(call.args, true, parsed, error) || parsed.words.size() != 1) {
    if (!error.empty()) *call.err << "zexedbase: " << error << "\n";
    *call.err << "usage: zexedbase add NAME [--public] [--user USER]\n";
    return 2;
  }
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  Bstr name(parsed.words[0]);
  ComPtr<IUnknown> unknown;
  const HRESULT status = catalogue->AddBase(name.Get(), parsed.isPublic ? 1 : 0, unknown.Put());
  if (FAILED(status)) return Failed(call, "cannot add base " + platform::ToUtf8(parsed.words[0]), status);
  // The new base is taken to be the last in the catalogue: with a count of 4 it is viewed at
  // position 3. Reading it back shows the folder and registry key it was given.
  SHORT count = 0;
  if (const HRESULT counted = catalogue->get_Count(&count); FAILED(counted)) return Failed(call, "Count", counted);
  BaseView view;
  if (!ViewBase(*catalogue, count - 1, view, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  *call.out << "added " << (view.isPublic ? "public" : "private") << " base " << Shown(view.name)
            << " at position " << view.position << "\n  folder " << Shown(view.basePath) << "\n  registry key "
            << Shown(view.regKey) << "\n";
  return 0;
}

int Remove(const Invocation& call) {
  EditArguments parsed;
  std::string error;
  if (!ParseEdit(call.args, false, parsed, error) || parsed.words.size() != 1) {
    if (!error.empty()) *call.err << "zexedbase: " << error << "\n";
    *call.err << "usage: zexedbase remove BASE [--name] [--user USER]\n";
    return 2;
  }
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  const std::string& base = parsed.words[0];
  long position = -1;
  if (!FindBase(*catalogue, base, parsed.byName, position, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  // A name removes the first base of that name other than the system base,
  // so the base that went is told by what is missing afterwards.
  const catalogue::RecordList<catalogue::BaseRecord> before = catalogue->State().bases;
  // The same word and byName flag go to the removal as went to FindBase; the position found above
  // serves only the error text.
  Variant selector = BaseSelector(base, parsed.byName);
  const HRESULT status = catalogue->RemoveBase(*selector);
  // This reference shows the list as it is after the call, while before was declared by value
  // ahead of it; the comparison below needs both states.
  const catalogue::RecordList<catalogue::BaseRecord>& after = catalogue->State().bases;
  // A failure with the list as long as before means that no base went. A failure with a shorter
  // list means that the base is gone but its folder is not wholly deleted, so the code goes on to
  // say which base it was.
  if (FAILED(status) && after.size() == before.size()) {
    const std::string why = position == 0 ? ": it is the system base, the template of every other base" : "";
    return Failed(call, "cannot remove base " + platform::ToUtf8(base) + why, status);
  }
  std::size_t gone = 0;
  // The first place where the lists differ is the removed base: with A, B, C before and A, C
  // after, the loop stops at 1, which is B. When the last base went, it stops at the end of after,
  // which is that base's index in before. Comparing isPublic too tells a public and a private
  // record with the same uuid apart.
  while (gone < after.size() && after[gone].uuid == before[gone].uuid && after[gone].isPublic == before[gone].isPublic)
    ++gone;
  *call.out << "removed base " << Shown(before[gone].name) << " (" << Shown(before[gone].uuid)
            << ")\n";
  if (FAILED(status)) {
    // The base is unregistered; what stayed of its folder is no base's.
    return Failed(call, "the folder " + platform::ToUtf8(before[gone].basePath) + " could not be wholly deleted",
                  status);
  }
  return 0;
}

int Rename(const Invocation& call) {
  EditArguments parsed;
  std::string error;
  if (!ParseEdit(call.args, false, parsed, error) || parsed.words.size() != 2) {
    if (!error.empty()) *call.err << "zexedbase: " << error << "\n";
    *call.err << "usage: zexedbase rename BASE NEWNAME [--name] [--user USER]\n";
    return 2;
  }
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  long position = -1;
  if (!FindBase(*catalogue, parsed.words[0], parsed.byName, position, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  ComPtr<IUnknown> unknown;
  ComPtr<IEDBase> base;
  Variant at = Variant::I4(position);
  HRESULT status = catalogue->get_Base(*at, unknown.Put());
  // From here each step runs only if the ones before succeeded, so status carries the first
  // failure down to the checks below.
  if (SUCCEEDED(status)) status = unknown.As(&base);
  Bstr oldName;
  // Read before put_Name, since the final message needs the name that the base is about to lose.
  if (SUCCEEDED(status)) status = base->get_Name(oldName.Put());
  Bstr newName(parsed.words[1]);
  if (SUCCEEDED(status)) status = base->put_Name(newName.Get());
  // S_FALSE counts as a success for FAILED, so without this test a locked base would be reported
  // as renamed.
  if (status == S_FALSE) {
    *call.err << "zexedbase: cannot rename base " << platform::ToUtf8(parsed.words[0]) << ": it is locked\n";
    return 1;
  }
  if (FAILED(status)) return Failed(call, "cannot rename base " + platform::ToUtf8(parsed.words[0]), status);
  *call.out << "renamed base " << position << " from " << Shown(oldName.Text()) << " to "
            << Shown(parsed.words[1]) << "\n";
  return 0;
}

}  // namespace

ZX_COMMAND("add", "  add NAME [--public] [--user USER]   a new empty base (private unless --public)\n", Add);
ZX_COMMAND("remove",
           "  remove BASE [--name] [--user USER]  a base with its folder and keys, by position or name\n", Remove);
ZX_COMMAND("rename", "  rename BASE NEWNAME [--name] [--user USER]   a base's name, by position or name\n", Rename);

}  // namespace zx::tool
