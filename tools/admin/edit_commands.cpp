// zexedbase add NAME [--public], remove BASE, rename BASE NEWNAME: changing
// the set of bases through the catalogue, in edit mode for the user given by
// --user (default: the login name).
#include <memory>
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
#include "tools/admin/options.h"
#include "tools/admin/reporting.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

// A catalogue in edit mode for the user; empty, with the reason told, when
// there is none to edit.
ComPtr<component::CatalogueObject> EditCatalogue(const Invocation& call, const std::string& user) {
  ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call);
  if (!catalogue) return {};
  Bstr editUser(user);
  if (const HRESULT status = catalogue->SetEditMode(editUser.Get(), 1); FAILED(status)) {
    Failed(call, "cannot enter edit mode", status);
    return {};
  }
  return catalogue;
}

struct AddArguments {
  std::string name;
  std::string user;
  bool isPublic = false;
};

int Add(const Invocation& call, const AddArguments& parsed) {
  std::string error;
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  Bstr name(parsed.name);
  ComPtr<IUnknown> unknown;
  const HRESULT status = catalogue->AddBase(name.Get(), parsed.isPublic ? 1 : 0, unknown.Put());
  if (FAILED(status)) return Failed(call, "cannot add base " + platform::ToUtf8(parsed.name), status);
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

struct RemoveArguments {
  BaseArgument base;
  std::string user;
};

int Remove(const Invocation& call, const RemoveArguments& parsed) {
  std::string error;
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  const std::string& base = parsed.base.text;
  long position = -1;
  if (!FindBase(*catalogue, base, parsed.base.byName, position, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  // A name removes the first base of that name other than the system base,
  // so the base that went is told by what is missing afterwards.
  const catalogue::RecordList<catalogue::BaseRecord> before = catalogue->State().bases;
  Variant selector = BaseSelector(base, parsed.base.byName);
  const HRESULT status = catalogue->RemoveBase(*selector);
  const catalogue::RecordList<catalogue::BaseRecord>& after = catalogue->State().bases;
  if (FAILED(status) && after.size() == before.size()) {
    const std::string why = position == 0 ? ": it is the system base, the template of every other base" : "";
    return Failed(call, "cannot remove base " + platform::ToUtf8(base) + why, status);
  }
  std::size_t gone = 0;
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

struct RenameArguments {
  BaseArgument base;
  std::string newName;
  std::string user;
};

int Rename(const Invocation& call, const RenameArguments& parsed) {
  std::string error;
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  long position = -1;
  if (!FindBase(*catalogue, parsed.base.text, parsed.base.byName, position, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  ComPtr<IUnknown> unknown;
  ComPtr<IEDBase> base;
  Variant at = Variant::I4(position);
  HRESULT status = catalogue->get_Base(*at, unknown.Put());
  if (SUCCEEDED(status)) status = unknown.As(&base);
  Bstr oldName;
  if (SUCCEEDED(status)) status = base->get_Name(oldName.Put());
  Bstr newName(parsed.newName);
  if (SUCCEEDED(status)) status = base->put_Name(newName.Get());
  if (status == S_FALSE) {
    *call.err << "zexedbase: cannot rename base " << platform::ToUtf8(parsed.base.text) << ": it is locked\n";
    return 1;
  }
  if (FAILED(status)) return Failed(call, "cannot rename base " + platform::ToUtf8(parsed.base.text), status);
  *call.out << "renamed base " << position << " from " << Shown(oldName.Text()) << " to "
            << Shown(parsed.newName) << "\n";
  return 0;
}

CommandFunction SetUpAdd(CLI::App& app) {
  auto parsed = std::make_shared<AddArguments>();
  app.add_option("NAME", parsed->name, "the new base's name")->required();
  app.add_flag("--public", parsed->isPublic, "a public base (for every user) instead of a private one");
  AddUserOption(app, parsed->user, "the user the base is added in edit mode for (default: the login name)");
  return [parsed](const Invocation& call) { return Add(call, *parsed); };
}

CommandFunction SetUpRemove(CLI::App& app) {
  auto parsed = std::make_shared<RemoveArguments>();
  AddBaseArgument(app, parsed->base);
  AddUserOption(app, parsed->user, "the user the base is removed in edit mode for (default: the login name)");
  return [parsed](const Invocation& call) { return Remove(call, *parsed); };
}

CommandFunction SetUpRename(CLI::App& app) {
  auto parsed = std::make_shared<RenameArguments>();
  AddBaseArgument(app, parsed->base);
  app.add_option("NEWNAME", parsed->newName, "the base's new name")->required();
  AddUserOption(app, parsed->user, "the user the base is renamed in edit mode for (default: the login name)");
  return [parsed](const Invocation& call) { return Rename(call, *parsed); };
}

}  // namespace

ZX_COMMAND("add", kBasesGroup, "a new empty base (private unless --public), in edit mode for USER",
           "add NAME [--public] [--user USER]", SetUpAdd);
ZX_COMMAND("remove", kBasesGroup, "a base with its folder and keys", "remove BASE [--name] [--user USER]",
           SetUpRemove);
ZX_COMMAND("rename", kBasesGroup, "a base's name", "rename BASE NEWNAME [--name] [--user USER]", SetUpRename);

}  // namespace zx::tool
