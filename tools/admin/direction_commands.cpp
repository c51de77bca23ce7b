// zexedbase add-direction, remove-direction, set-gendict, move and
// register-server: the base's directions, its general dictionaries, its
// place below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and the in-process
// servers it relies on (the dictionary engine).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/activation.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tools/admin/catalogue_view.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/reporting.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

// A file argument as the component takes it: a Windows path; an absolute
// POSIX path is on drive Z:, the file system's root.
std::string WindowsPath(const std::string& path) {
  // Only a leading slash marks a path to translate: "/opt/dict/a.dat" becomes "Z:\opt\dict\a.dat",
  // while a relative path or one with a drive letter is returned untouched, slashes included.
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:";
  for (char c : path) windows += (c == '/') ? '\\' : c;
  return windows;
}

// A direction identifier in hexadecimal, as the registry's "DirID" and the
// list command spell it.
bool ParseDirId(const std::string& text, LONG& dirId) {
  // The characters are checked before the conversion because the result of HexToLong is used as it
  // comes, with no sign of failure looked at. The x is let through for a "0x" prefix; signs and
  // blanks are refused.
  if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEFxX") != std::string::npos) return false;
  dirId = platform::HexToLong(text.c_str());
  return true;
}

// Base 0 lets stoll choose by prefix: "31" and "0x1F" both give 31, and a leading zero means
// octal, so "010" gives 8.
bool ParseNumber(const std::string& text, LONG& number) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used, 0);
    // A count of used characters short of the whole text refuses words such as "12abc". The range
    // takes in signed and unsigned 32-bit spellings alike: 4294967295 is accepted and stored as
    // -1, the same 32 bits.
    if (used != text.size() || value < -2147483648LL || value > 4294967295LL) return false;
    number = static_cast<LONG>(value);
    return true;
  } catch (...) {
    // stoll throws on text without digits, the empty text included, and on values too large for
    // long long; number is left unchanged then.
    return false;
  }
}

// The catalogue and the base object that BASE picks.
struct Target {
  ComPtr<component::CatalogueObject> catalogue;
  ComPtr<IEDBase> base;
  std::string uuid;  // the base's identifier, to find it again in a listing
  LONG isPublic = 0;
};

bool OpenBase(const Invocation& call, const std::string& selector, bool byName, Target& target) {
  target.catalogue = OpenCatalogue(call);
  if (!target.catalogue) return false;
  long position = -1;
  std::string error;
  if (!FindBase(*target.catalogue, selector, byName, position, error)) {
    *call.err << "zexedbase: " << error << "\n";
    return false;
  }
  ComPtr<IUnknown> unknown;
  Variant at = Variant::I4(static_cast<LONG>(position));
  const HRESULT status = target.catalogue->get_Base(*at, unknown.Put());
  const HRESULT queried = SUCCEEDED(status) && unknown ? unknown.As(&target.base) : status;
  if (!target.base) {
    Failed(call, "no base object for " + selector, FAILED(queried) ? queried : E_FAIL);
    return false;
  }
  const catalogue::BaseRecord& record = target.catalogue->State().bases[static_cast<std::size_t>(position)];
  target.uuid = record.uuid;
  target.isPublic = record.isPublic;
  return true;
}

// Reports a status of the base operations: S_FALSE is a locked base.
int Report(const Invocation& call, HRESULT status, const std::string& what) {
  if (status == S_OK) return 0;
  if (status == S_FALSE) {
    *call.err << "zexedbase: " << what << ": the base is locked; nothing changed\n";
    return 1;
  }
  return Failed(call, what, FAILED(status) ? status : E_UNEXPECTED);
}

// A general dictionary named on the command line must be a regular file
// that is there: told here with its name, before the component is asked.
bool UsableFile(const Invocation& call, const std::string& file, const std::string& what) {
  const std::string problem = InputFileProblem(file);
  if (problem.empty()) return true;
  *call.err << "zexedbase: " << what << ": " << file << " cannot be the general dictionary: " << problem
            << "; nothing changed\n";
  return false;
}

// The base as the next listing shows it and the direction DIRID in it; 1
// with the reason told when they cannot be read.
int DirectionViewChanged(const Invocation& call, const Target& target, BaseView& view) {
  std::string error;
  if (FreshView(target.uuid, view, error, target.isPublic)) return 0;
  *call.err << "zexedbase: the change is made, but " << error << "\n";
  return 1;
}

std::string BaseNamed(const BaseView& view) {
  return "base " + Shown(view.name) + " " + PositionText(view) + " (" +
         (view.uuid.empty() ? std::string("the system base") : Shown(view.uuid)) + ")";
}

// What add-direction and set-gendict tell: the direction as the base now
// has it.
int TellDirection(const Invocation& call, const ReportOptions& report, const Target& target, LONG dirId,
                  const std::string& done) {
  BaseView view;
  if (const int code = DirectionViewChanged(call, target, view)) return code;
  const auto direction = std::find_if(view.directions.begin(), view.directions.end(),
                                      [&](const DirectionView& d) { return d.dirId == dirId; });
  if (direction == view.directions.end())
    return Refused(call, "the change is made, but the base lists no direction " + DirIdText(dirId));
  Tell(call, report,
       done + " direction " + DirIdText(dirId) + " " + Shown(direction->name) + " of " + BaseNamed(view) +
           "\n  folder        " + Shown(direction->path) + "\n  general dict  " + Shown(direction->genDict) +
           "\n  needs rebuild " + std::to_string(direction->needRebuild) + "\n",
       Json{{"base", BaseJson(view)}, {"direction", DirectionJson(*direction)}});
  return 0;
}

// DIRID as an argument: hexadecimal, checked while parsing.
CLI::Validator DirIdCheck() {
  return CLI::Validator(
      [](std::string& text) {
        LONG dirId = 0;
        return ParseDirId(text, dirId) ? std::string() : "not a direction identifier in hexadecimal: " + text;
      },
      "", "");
}

CLI::Validator NumberCheck() {
  return CLI::Validator(
      [](std::string& text) {
        LONG number = 0;
        return ParseNumber(text, number) ? std::string() : "not a number: " + text;
      },
      "", "");
}

LONG DirIdOf(const std::string& text) {
  LONG dirId = 0;
  ParseDirId(text, dirId);
  return dirId;
}

LONG NumberOf(const std::string& text) {
  LONG number = 0;
  if (!text.empty()) ParseNumber(text, number);
  return number;
}

struct DirectionArguments {
  BaseArgument base;
  std::string dirId;
  std::string file;     // set-gendict's FILE; empty for the default one
  std::string genDict;  // add-direction's --gendict
  std::string licence;
  ReportOptions report;
};

void AddDirIdArgument(CLI::App& app, DirectionArguments& parsed) {
  app.add_option("DIRID", parsed.dirId, "the direction identifier in hexadecimal, as list prints it")
      ->required()
      ->check(DirIdCheck());
}

void AddLicenceOption(CLI::App& app, DirectionArguments& parsed) {
  app.add_option("--licence", parsed.licence, "the general dictionary's licence number")
      ->type_name("N")
      ->check(NumberCheck());
}

int AddDirection(const Invocation& call, const DirectionArguments& parsed) {
  const LONG dirId = DirIdOf(parsed.dirId);
  const LONG licence = NumberOf(parsed.licence);
  const std::string what = "cannot add direction " + parsed.dirId + " to base " + Shown(parsed.base.text);
  if (!parsed.genDict.empty() && !UsableFile(call, parsed.genDict, what)) return 1;
  platform::Apartment apartment;
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  Bstr file(WindowsPath(parsed.genDict));
  ComPtr<IUnknown> unknown;
  const HRESULT status = target.base->AddDirection(dirId, file.Get(), licence, unknown.Put());
  if (status == E_INVALIDARG) return Refused(call, "the system base has no direction " + parsed.dirId);
  if (const int code = Report(call, status,
                              parsed.genDict.empty() ? what : what + " with the general dictionary " + parsed.genDict))
    return code;
  return TellDirection(call, parsed.report, target, dirId, "added");
}

int RemoveDirection(const Invocation& call, const DirectionArguments& parsed) {
  const LONG dirId = DirIdOf(parsed.dirId);
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  const HRESULT status = target.base->RemoveDirection(dirId);
  if (status == E_INVALIDARG)
    return Refused(call, "the base has no direction " + parsed.dirId +
                             " (the system base's directions are not removed)");
  if (const int code =
          Report(call, status, "cannot remove direction " + parsed.dirId + " of base " + Shown(parsed.base.text)))
    return code;
  BaseView view;
  if (const int code = DirectionViewChanged(call, target, view)) return code;
  Tell(call, parsed.report, "removed direction " + DirIdText(dirId) + " of " + BaseNamed(view) + "\n",
       Json{{"dirId", DirIdText(dirId)}, {"base", BaseJson(view)}});
  return 0;
}

int SetGenDict(const Invocation& call, const DirectionArguments& parsed) {
  const LONG dirId = DirIdOf(parsed.dirId);
  const LONG licence = NumberOf(parsed.licence);
  const std::string what =
      "cannot set the general dictionary of direction " + parsed.dirId + " of base " + Shown(parsed.base.text);
  if (!parsed.file.empty() && !UsableFile(call, parsed.file, what)) return 1;
  platform::Apartment apartment;
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  ComPtr<IUnknown> unknown;
  Variant selector = Variant::I4(dirId);
  const HRESULT found = target.base->get_Direction(*selector, unknown.Put());
  if (found == E_INVALIDARG) return Refused(call, "the base has no direction " + parsed.dirId);
  ComPtr<IEDBaseDirection> direction;
  const HRESULT queried = SUCCEEDED(found) && unknown ? unknown.As(&direction) : found;
  if (!direction)
    return Failed(call, "no direction object for " + parsed.dirId, FAILED(queried) ? queried : E_FAIL);
  Bstr file(WindowsPath(parsed.file));
  if (const int code = Report(call, direction->SetGenDict(file.Get(), licence),
                              parsed.file.empty() ? what : what + " to " + parsed.file))
    return code;
  return TellDirection(call, parsed.report, target, dirId,
                       parsed.file.empty() ? "set the default general dictionary of" : "set the general dictionary of");
}

struct MoveArguments {
  BaseArgument base;
  bool toPublic = false;
  bool toPrivate = false;
  ReportOptions report;
};

int Move(const Invocation& call, const MoveArguments& parsed) {
  if (parsed.toPublic == parsed.toPrivate) return UsageError(call, "give one of --public and --private");
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  const HRESULT status = target.base->put_Public(parsed.toPublic ? 1 : 0);
  if (status == E_INVALIDARG) return Refused(call, "the system base does not move");
  if (FAILED(status)) return Failed(call, "move failed, the base stays where it was", status);
  if (const int code = Report(call, status, "cannot move base " + Shown(parsed.base.text))) return code;
  target.isPublic = parsed.toPublic ? 1 : 0;
  BaseView view;
  if (const int code = DirectionViewChanged(call, target, view)) return code;
  Tell(call, parsed.report,
       "moved base " + Shown(view.name) + (view.isPublic ? " to the public bases (HKEY_LOCAL_MACHINE), now "
                                                         : " to the private bases (HKEY_CURRENT_USER), now ") +
           PositionText(view) + "\n" + BaseLines(view),
       Json{{"base", BaseJson(view)}});
  return 0;
}

struct ServerArguments {
  std::string module;
  bool unregister = false;
  bool quiet = false;
};

int RegisterServer(const Invocation& call, const ServerArguments& parsed) {
  const HRESULT status = platform::RegisterServerModule(WindowsPath(parsed.module), parsed.unregister);
  if (const int code = Report(call, status,
                              (parsed.unregister ? "cannot unregister " : "cannot register ") + parsed.module +
                                  (parsed.unregister ? " (DllUnregisterServer)" : " (DllRegisterServer)")))
    return code;
  if (!parsed.quiet) *call.out << (parsed.unregister ? "unregistered " : "registered ") << parsed.module << "\n";
  return 0;
}

CommandFunction SetUpAddDirection(CLI::App& app) {
  auto parsed = std::make_shared<DirectionArguments>();
  AddBaseArgument(app, parsed->base);
  AddDirIdArgument(app, *parsed);
  app.add_option("--gendict", parsed->genDict, "the direction's general dictionary (default: the system's one)")
      ->type_name("FILE")
      ->check(NotEmpty("the general dictionary's file"));
  AddLicenceOption(app, *parsed);
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return AddDirection(call, *parsed); };
}

CommandFunction SetUpRemoveDirection(CLI::App& app) {
  auto parsed = std::make_shared<DirectionArguments>();
  AddBaseArgument(app, parsed->base);
  AddDirIdArgument(app, *parsed);
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return RemoveDirection(call, *parsed); };
}

CommandFunction SetUpSetGenDict(CLI::App& app) {
  auto parsed = std::make_shared<DirectionArguments>();
  AddBaseArgument(app, parsed->base);
  AddDirIdArgument(app, *parsed);
  app.add_option("FILE", parsed->file, "the general dictionary; without it the default one");
  AddLicenceOption(app, *parsed);
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return SetGenDict(call, *parsed); };
}

CommandFunction SetUpMove(CLI::App& app) {
  auto parsed = std::make_shared<MoveArguments>();
  AddBaseArgument(app, parsed->base);
  CLI::Option* toPublic = app.add_flag("--public", parsed->toPublic, "below HKEY_LOCAL_MACHINE, for every user");
  CLI::Option* toPrivate = app.add_flag("--private", parsed->toPrivate, "below HKEY_CURRENT_USER, for this user");
  toPublic->excludes(toPrivate);
  AddReportOptions(app, parsed->report);
  return [parsed](const Invocation& call) { return Move(call, *parsed); };
}

CommandFunction SetUpRegisterServer(CLI::App& app) {
  auto parsed = std::make_shared<ServerArguments>();
  app.add_option("MODULE", parsed->module, "the module's file")->required();
  app.add_flag("--unregister", parsed->unregister, "through its DllUnregisterServer instead");
  app.add_flag("--quiet", parsed->quiet, "nothing on standard output; failures are still told");
  return [parsed](const Invocation& call) { return RegisterServer(call, *parsed); };
}

}  // namespace

ZX_COMMAND("add-direction", kDirectionsGroup, "add the system base's direction DIRID (hexadecimal) to a base",
           "add-direction BASE DIRID [--name] [--gendict FILE] [--licence N] [--json|--quiet]", SetUpAddDirection);
ZX_COMMAND("remove-direction", kDirectionsGroup, "a direction of a base, with its folder",
           "remove-direction BASE DIRID [--name] [--json|--quiet]", SetUpRemoveDirection);
ZX_COMMAND("set-gendict", kDirectionsGroup, "a direction's general dictionary; without FILE the default one",
           "set-gendict BASE DIRID [FILE] [--name] [--licence N] [--json|--quiet]", SetUpSetGenDict);
ZX_COMMAND("move", kBasesGroup, "a base below HKEY_LOCAL_MACHINE (public) or HKEY_CURRENT_USER (private)",
           "move BASE --public|--private [--name] [--json|--quiet]", SetUpMove);
ZX_COMMAND("register-server", kMachineGroup, "an in-process server through its own DllRegisterServer",
           "register-server [--unregister] MODULE [--quiet]", SetUpRegisterServer);

}  // namespace zx::tool
