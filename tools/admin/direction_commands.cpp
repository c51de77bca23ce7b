// zexedbase add-direction, remove-direction, set-gendict, move and
// register-server: the base's directions, its general dictionaries, its
// place below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and the in-process
// servers it relies on (the dictionary engine).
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
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:";
  for (char c : path) windows += (c == '/') ? '\\' : c;
  return windows;
}

// A direction identifier in hexadecimal, as the registry's "DirID" and the
// list command spell it.
bool ParseDirId(const std::string& text, LONG& dirId) {
  if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEFxX") != std::string::npos) return false;
  dirId = platform::HexToLong(text.c_str());
  return true;
}

bool ParseNumber(const std::string& text, LONG& number) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used, 0);
    if (used != text.size() || value < -2147483648LL || value > 4294967295LL) return false;
    number = static_cast<LONG>(value);
    return true;
  } catch (...) {
    return false;
  }
}

// The catalogue and the base object that BASE picks.
struct Target {
  ComPtr<component::CatalogueObject> catalogue;
  ComPtr<IEDBase> base;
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
  return true;
}

// Reports a status of the base operations: S_FALSE is a locked base.
int Report(const Invocation& call, HRESULT status, const std::string& what) {
  if (status == S_OK) return 0;
  if (status == S_FALSE) {
    *call.err << "zexedbase: " << what << ": the base is locked; nothing changed\n";
    return 1;
  }
  return Failed(call, what + " failed", FAILED(status) ? status : E_UNEXPECTED);
}

// Prints what the direction object tells; 1 with the failure told when it
// cannot.
int PrintDirection(const Invocation& call, IEDBaseDirection* direction) {
  Bstr name, path, genDict;
  LONG dirId = 0, needRebuild = 0;
  HRESULT status = direction->get_DirID(&dirId);
  if (SUCCEEDED(status)) status = direction->get_Name(name.Put());
  if (SUCCEEDED(status)) status = direction->get_Path(path.Put());
  if (SUCCEEDED(status)) status = direction->GetGenDict(genDict.Put());
  if (SUCCEEDED(status)) status = direction->get_NeedRebuild(&needRebuild);
  if (FAILED(status)) return Failed(call, "reading the direction failed", status);
  char id[16];
  std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(dirId));
  *call.out << "direction " << id << " " << Shown(name.Text()) << "\n  folder        " << Shown(path.Text())
            << "\n  general dict  " << Shown(genDict.Text()) << "\n  needs rebuild " << needRebuild << "\n";
  return 0;
}

// DIRID as an argument: hexadecimal, checked while parsing.
CLI::Validator DirIdText() {
  return CLI::Validator(
      [](std::string& text) {
        LONG dirId = 0;
        return ParseDirId(text, dirId) ? std::string() : "not a direction identifier in hexadecimal: " + text;
      },
      "", "");
}

CLI::Validator NumberText() {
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
};

void AddDirIdArgument(CLI::App& app, DirectionArguments& parsed) {
  app.add_option("DIRID", parsed.dirId, "the direction identifier in hexadecimal, as list prints it")
      ->required()
      ->check(DirIdText());
}

void AddLicenceOption(CLI::App& app, DirectionArguments& parsed) {
  app.add_option("--licence", parsed.licence, "the general dictionary's licence number")
      ->type_name("N")
      ->check(NumberText());
}

int AddDirection(const Invocation& call, const DirectionArguments& parsed) {
  const LONG dirId = DirIdOf(parsed.dirId);
  const LONG licence = NumberOf(parsed.licence);
  const std::string genDict = WindowsPath(parsed.genDict);
  platform::Apartment apartment;
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  Bstr file(genDict);
  ComPtr<IUnknown> unknown;
  const HRESULT status = target.base->AddDirection(dirId, file.Get(), licence, unknown.Put());
  if (status == E_INVALIDARG) {
    *call.err << "zexedbase: the system base has no direction " << parsed.dirId << "\n";
    return 1;
  }
  if (const int code = Report(call, status, "add-direction")) return code;
  ComPtr<IEDBaseDirection> direction;
  const HRESULT queried = unknown ? unknown.As(&direction) : E_POINTER;
  if (!direction) return Failed(call, "add-direction gave no direction", FAILED(queried) ? queried : E_FAIL);
  return PrintDirection(call, direction.Get());
}

int RemoveDirection(const Invocation& call, const DirectionArguments& parsed) {
  const LONG dirId = DirIdOf(parsed.dirId);
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  const HRESULT status = target.base->RemoveDirection(dirId);
  if (status == E_INVALIDARG) {
    *call.err << "zexedbase: the base has no direction " << parsed.dirId
              << " (the system base's directions are not removed)\n";
    return 1;
  }
  return Report(call, status, "remove-direction");
}

int SetGenDict(const Invocation& call, const DirectionArguments& parsed) {
  const LONG dirId = DirIdOf(parsed.dirId);
  const LONG licence = NumberOf(parsed.licence);
  platform::Apartment apartment;
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  ComPtr<IUnknown> unknown;
  Variant selector = Variant::I4(dirId);
  const HRESULT found = target.base->get_Direction(*selector, unknown.Put());
  if (found == E_INVALIDARG) {
    *call.err << "zexedbase: the base has no direction " << parsed.dirId << "\n";
    return 1;
  }
  ComPtr<IEDBaseDirection> direction;
  const HRESULT queried = SUCCEEDED(found) && unknown ? unknown.As(&direction) : found;
  if (!direction)
    return Failed(call, "no direction object for " + parsed.dirId, FAILED(queried) ? queried : E_FAIL);
  Bstr file(WindowsPath(parsed.file));
  if (const int code = Report(call, direction->SetGenDict(file.Get(), licence), "set-gendict")) return code;
  return PrintDirection(call, direction.Get());
}

struct MoveArguments {
  BaseArgument base;
  bool toPublic = false;
  bool toPrivate = false;
};

int Move(const Invocation& call, const MoveArguments& parsed) {
  if (parsed.toPublic == parsed.toPrivate) return UsageError(call, "give one of --public and --private");
  Target target;
  if (!OpenBase(call, parsed.base.text, parsed.base.byName, target)) return 1;
  const HRESULT status = target.base->put_Public(parsed.toPublic ? 1 : 0);
  if (status == E_INVALIDARG) {
    *call.err << "zexedbase: the system base does not move\n";
    return 1;
  }
  if (FAILED(status)) return Failed(call, "move failed, the base stays where it was", status);
  return Report(call, status, "move");
}

struct ServerArguments {
  std::string module;
  bool unregister = false;
};

int RegisterServer(const Invocation& call, const ServerArguments& parsed) {
  const HRESULT status = platform::RegisterServerModule(WindowsPath(parsed.module), parsed.unregister);
  return Report(call, status, parsed.unregister ? "DllUnregisterServer" : "DllRegisterServer");
}

CommandFunction SetUpAddDirection(CLI::App& app) {
  auto parsed = std::make_shared<DirectionArguments>();
  AddBaseArgument(app, parsed->base);
  AddDirIdArgument(app, *parsed);
  app.add_option("--gendict", parsed->genDict, "the direction's general dictionary (default: the system's one)")
      ->type_name("FILE");
  AddLicenceOption(app, *parsed);
  return [parsed](const Invocation& call) { return AddDirection(call, *parsed); };
}

CommandFunction SetUpRemoveDirection(CLI::App& app) {
  auto parsed = std::make_shared<DirectionArguments>();
  AddBaseArgument(app, parsed->base);
  AddDirIdArgument(app, *parsed);
  return [parsed](const Invocation& call) { return RemoveDirection(call, *parsed); };
}

CommandFunction SetUpSetGenDict(CLI::App& app) {
  auto parsed = std::make_shared<DirectionArguments>();
  AddBaseArgument(app, parsed->base);
  AddDirIdArgument(app, *parsed);
  app.add_option("FILE", parsed->file, "the general dictionary; without it the default one");
  AddLicenceOption(app, *parsed);
  return [parsed](const Invocation& call) { return SetGenDict(call, *parsed); };
}

CommandFunction SetUpMove(CLI::App& app) {
  auto parsed = std::make_shared<MoveArguments>();
  AddBaseArgument(app, parsed->base);
  CLI::Option* toPublic = app.add_flag("--public", parsed->toPublic, "below HKEY_LOCAL_MACHINE, for every user");
  CLI::Option* toPrivate = app.add_flag("--private", parsed->toPrivate, "below HKEY_CURRENT_USER, for this user");
  toPublic->excludes(toPrivate);
  return [parsed](const Invocation& call) { return Move(call, *parsed); };
}

CommandFunction SetUpRegisterServer(CLI::App& app) {
  auto parsed = std::make_shared<ServerArguments>();
  app.add_option("MODULE", parsed->module, "the module's file")->required();
  app.add_flag("--unregister", parsed->unregister, "through its DllUnregisterServer instead");
  return [parsed](const Invocation& call) { return RegisterServer(call, *parsed); };
}

}  // namespace

ZX_COMMAND("add-direction", kDirectionsGroup, "add the system base's direction DIRID (hexadecimal) to a base",
           "add-direction BASE DIRID [--name] [--gendict FILE] [--licence N]", SetUpAddDirection);
ZX_COMMAND("remove-direction", kDirectionsGroup, "a direction of a base, with its folder",
           "remove-direction BASE DIRID [--name]", SetUpRemoveDirection);
ZX_COMMAND("set-gendict", kDirectionsGroup, "a direction's general dictionary; without FILE the default one",
           "set-gendict BASE DIRID [FILE] [--name] [--licence N]", SetUpSetGenDict);
ZX_COMMAND("move", kBasesGroup, "a base below HKEY_LOCAL_MACHINE (public) or HKEY_CURRENT_USER (private)",
           "move BASE --public|--private [--name]", SetUpMove);
ZX_COMMAND("register-server", kMachineGroup, "an in-process server through its own DllRegisterServer",
           "register-server [--unregister] MODULE", SetUpRegisterServer);

}  // namespace zx::tool
