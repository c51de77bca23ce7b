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
  // A catalogue that did not enter edit mode is not handed out, so the commands below can take a
  // non-empty pointer as ready for changes.
  if (const HRESULT status = catalogue->SetEditMode(editUser.Get(), 1); FAILED(status)) {
    Failed(call, "cannot enter edit mode", status);
    return {};
  }
  return catalogue;
}

// The base as the next listing shows it, for the report of a command that
// made or changed it; 1 with the reason told when it cannot be read.
int ViewChanged(const Invocation& call, const catalogue::BaseRecord& base, BaseView& view) {
  std::string error;
  if (FreshView(base.uuid, view, error, base.isPublic)) return 0;
  *call.err << "zexedbase: the change is made, but " << error << "\n";
  return 1;
}

struct AddArguments {
  std::string name;
  std::string user;
  bool isPublic = false;
  ReportOptions report;
};

int Add(const Invocation& call, const AddArguments& parsed) {
  if (const std::string refusal = NameRefusal(parsed.name); !refusal.empty())
    return Refused(call, "cannot add base " + Shown(parsed.name) + ": " + refusal);
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  Bstr name(parsed.name);
  ComPtr<IUnknown> unknown;
  const HRESULT status = catalogue->AddBase(name.Get(), parsed.isPublic ? 1 : 0, unknown.Put());
  if (FAILED(status)) return Failed(call, "cannot add base " + platform::ToUtf8(parsed.name), status);
  const catalogue::RecordList<catalogue::BaseRecord>& bases = catalogue->State().bases;
  BaseView view;
  if (const int code = ViewChanged(call, bases[bases.size() - 1], view)) return code;
  Tell(call, parsed.report,
       std::string("added ") + (view.isPublic ? "public" : "private") + " base " + Shown(view.name) + " " +
           PositionText(view) + "\n" + BaseLines(view),
       Json{{"base", BaseJson(view)}});
  return 0;
}

struct RemoveArguments {
  BaseArgument base;
  std::string user;
  ReportOptions report;
};

int Remove(const Invocation& call, const RemoveArguments& parsed) {
  std::string error;
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  const std::string& base = parsed.base.text;
  long position = -1;
  BaseView removed;
  if (!FindBase(*catalogue, base, parsed.base.byName, position, error) ||
      !ViewBase(*catalogue, position, removed, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  // A name removes the first base of that name other than the system base,
  // so the base that went is told by what is missing afterwards; an
  // identifier is passed on as the position it resolved to.
  const catalogue::RecordList<catalogue::BaseRecord> before = catalogue->State().bases;
  Variant selector = IsBaseIdentifier(base) && !parsed.base.byName ? Variant::I4(static_cast<LONG>(position))
                                                                   : BaseSelector(base, parsed.base.byName);
  const HRESULT status = catalogue->RemoveBase(*selector);
  const catalogue::RecordList<catalogue::BaseRecord>& after = catalogue->State().bases;
  if (FAILED(status) && after.size() == before.size()) {
    const std::string why = position == 0 ? ": it is the system base, the template of every other base" : "";
    return Failed(call, "cannot remove base " + platform::ToUtf8(base) + why, status);
  }
  std::size_t gone = 0;
  while (gone < after.size() && after[gone].uuid == before[gone].uuid && after[gone].isPublic == before[gone].isPublic)
    ++gone;
  if (static_cast<long>(gone) != position) {
    std::string ignored;
    ViewBase(*catalogue, static_cast<long>(gone), removed, ignored);
  }
  // The position it had: this catalogue was read whole at the start, as a
  // listing reads it.
  removed.position = static_cast<long>(gone);
  removed.uuid = before[gone].uuid;
  removed.name = before[gone].name;
  if (FAILED(status)) {
    *call.out << "removed base " << Shown(before[gone].name) << " (" << Shown(before[gone].uuid) << ")\n";
    // The base is unregistered; what stayed of its folder is no base's.
    return Failed(call, "the folder " + platform::ToUtf8(before[gone].basePath) + " could not be wholly deleted",
                  status);
  }
  Tell(call, parsed.report,
       "removed base " + Shown(removed.name) + " (" + Shown(removed.uuid) + "), which was at position " +
           std::to_string(removed.position) + "\n",
       Json{{"base", BaseJson(removed)}});
  return 0;
}

struct RenameArguments {
  BaseArgument base;
  std::string newName;
  std::string user;
  ReportOptions report;
};

int Rename(const Invocation& call, const RenameArguments& parsed) {
  std::string error;
  const std::string what = "cannot rename base " + Shown(parsed.base.text);
  if (const std::string refusal = NameRefusal(parsed.newName); !refusal.empty())
    return Refused(call, what + ": " + refusal);
  ComPtr<component::CatalogueObject> catalogue = EditCatalogue(call, parsed.user);
  if (!catalogue) return 1;
  long position = -1;
  if (!FindBase(*catalogue, parsed.base.text, parsed.base.byName, position, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return 1;
  }
  // Two bases of one name would leave the second reachable by position and
  // identifier only.
  const catalogue::RecordList<catalogue::BaseRecord>& bases = catalogue->State().bases;
  for (std::size_t i = 0; i < bases.size(); ++i)
    if (static_cast<long>(i) != position && platform::EqualNoCase(bases[i].name, parsed.newName))
      return Refused(call, what + ": the base at position " + std::to_string(i) +
                               (bases[i].uuid.empty() ? std::string() : " (" + bases[i].uuid + ")") + " is named " +
                               Shown(bases[i].name));
  ComPtr<IUnknown> unknown;
  ComPtr<IEDBase> base;
  Variant at = Variant::I4(position);
  HRESULT status = catalogue->get_Base(*at, unknown.Put());
  if (SUCCEEDED(status)) status = unknown.As(&base);
  Bstr oldName;
  if (SUCCEEDED(status)) status = base->get_Name(oldName.Put());
  Bstr newName(parsed.newName);
  if (SUCCEEDED(status)) status = base->put_Name(newName.Get());
  if (status == S_FALSE) return Refused(call, what + ": it is locked; nothing changed");
  if (FAILED(status)) return Failed(call, what, status);
  BaseView view;
  if (position == 0) {
    if (!ViewBase(*catalogue, 0, view, error)) return Failed(call, error, E_FAIL);
  } else if (const int code = ViewChanged(call, bases[static_cast<std::size_t>(position)], view)) {
    return code;
  }
  Tell(call, parsed.report,
       "renamed base " + std::to_string(view.position) + " from " + Shown(oldName.Text()) + " to " +
           Shown(parsed.newName) + "\n" + BaseLines(view),
       Json{{"oldName", JsonText(oldName.Text())}, {"base", BaseJson(view)}});
  return 0;
}

CommandFunction SetUpAdd(CLI::App& app) {
  auto parsed = std::make_shared<AddArguments>();
  app.add_option("NAME", parsed->name, "the new base's name (not empty, not only digits)")->required();
  app.add_flag("--public", parsed->isPublic, "a public base (for every user) instead of a private one");
  AddUserOption(app, parsed->user, "the user the base is added in edit mode for (default: the login name)");
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return Add(call, *parsed); };
}

CommandFunction SetUpRemove(CLI::App& app) {
  auto parsed = std::make_shared<RemoveArguments>();
  AddBaseArgument(app, parsed->base);
  AddUserOption(app, parsed->user, "the user the base is removed in edit mode for (default: the login name)");
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return Remove(call, *parsed); };
}

CommandFunction SetUpRename(CLI::App& app) {
  auto parsed = std::make_shared<RenameArguments>();
  AddBaseArgument(app, parsed->base);
  app.add_option("NEWNAME", parsed->newName,
                 "the base's new name: not empty, not only digits, no other base's name")
      ->required();
  AddUserOption(app, parsed->user, "the user the base is renamed in edit mode for (default: the login name)");
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return Rename(call, *parsed); };
}

}  // namespace

ZX_COMMAND("add", kBasesGroup, "a new empty base (private unless --public), in edit mode for USER",
           "add NAME [--public] [--user USER] [--json|--quiet]", SetUpAdd);
ZX_COMMAND("remove", kBasesGroup, "a base with its folder and keys",
           "remove BASE [--name] [--user USER] [--json|--quiet]", SetUpRemove);
ZX_COMMAND("rename", kBasesGroup, "a base's name",
           "rename BASE NEWNAME [--name] [--user USER] [--json|--quiet]", SetUpRename);

}  // namespace zx::tool
