// zexedbase add-direction, remove-direction, set-gendict, move and
// register-server: the base's directions, its general dictionaries, its
// place below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and the in-process
// servers it relies on (the dictionary engine).
#include <cstdio>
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
  // Members are destroyed in reverse order, so the base is released before the catalogue it came
  // from.
  ComPtr<component::CatalogueObject> catalogue;
  ComPtr<IEDBase> base;
};

// Prints why a base was not found or gave no object, so the callers only have to return 1. The
// base in target is set whenever this returns true.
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
  // When get_Base succeeds but hands out no object, queried keeps the success code; the E_FAIL
  // below then stands in, so that Failed is not given a success to report.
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
  // A success code other than S_OK and S_FALSE is unexpected here and is turned into a failing one
  // before it is reported.
  return Failed(call, what + " failed", FAILED(status) ? status : E_UNEXPECTED);
}

// Prints what the direction object tells; 1 with the failure told when it
// cannot.
int PrintDirection(const Invocation& call, IEDBaseDirection* direction) {
  // Each read runs only when the one before succeeded, so status keeps the first failure, and
  // nothing is printed unless all five values were read.
  Bstr name, path, genDict;
  LONG dirId = 0, needRebuild = 0;
  HRESULT status = direction->get_DirID(&dirId);
  if (SUCCEEDED(status)) status = direction->get_Name(name.Put());
  if (SUCCEEDED(status)) status = direction->get_Path(path.Put());
  if (SUCCEEDED(status)) status = direction->GetGenDict(genDict.Put());
  if (SUCCEEDED(status)) status = direction->get_NeedRebuild(&needRebuild);
  if (FAILED(status)) return Failed(call, "reading the direction failed", status);
  char id[16];
  // The cast makes a negative identifier print as its 32 bits, so -1 shows as FFFFFFFF.
  std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(dirId));
  *call.out << "direction " << id << " " << Shown(name.Text()) << "\n  folder        " << Shown(path.Text())
            << "\n  general dict  " << Shown(genDict.Text()) << "\n  needs rebuild " << needRebuild << "\n";
  return 0;
}

int AddDirection(const Invocation& call) {
  std::vector<std::string> words;
  std::string genDict;
  LONG licence = 0;
  bool wrong = false;
  bool byName = false;
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    const std::string& word = call.args[i];
    // As the last word an option has no value and lands in words, where it either makes the count
    // wrong or fails as DIRID; both end in the usage message.
    if (word == "--gendict" && i + 1 < call.args.size()) {
      genDict = WindowsPath(call.args[++i]);
    } else if (word == "--licence" && i + 1 < call.args.size()) {
      // One bad number settles the outcome: once wrong is set, later values are not parsed, since
      // the command ends with the usage message anyway.
      wrong = wrong || !ParseNumber(call.args[++i], licence);
    } else if (word == "--name") {
      byName = true;
    } else {
      words.push_back(word);
    }
  }
  LONG dirId = 0;
  // The count is tested before ParseDirId, so words[1] exists when it is read.
  if (wrong || words.size() != 2 || !ParseDirId(words[1], dirId)) {
    *call.err << "usage: zexedbase add-direction BASE DIRID [--name] [--gendict FILE] [--licence N]\n";
    return 2;
  }
  // Declared before target and the other COM pointers, so that it is destroyed after them and they
  // are released while the apartment still exists.
  platform::Apartment apartment;
  Target target;
  if (!OpenBase(call, words[0], byName, target)) return 1;
  Bstr file(genDict);
  ComPtr<IUnknown> unknown;
  const HRESULT status = target.base->AddDirection(dirId, file.Get(), licence, unknown.Put());
  // Told apart before Report, which would only give the general failure text and not name the
  // direction.
  if (status == E_INVALIDARG) {
    *call.err << "zexedbase: the system base has no direction " << words[1] << "\n";
    return 1;
  }
  // A locked base (S_FALSE) or a failure ends here with code 1 or that of Failed; only S_OK yields
  // 0 and goes on to the new direction.
  if (const int code = Report(call, status, "add-direction")) return code;
  ComPtr<IEDBaseDirection> direction;
  // A success without an object is still an error for this command: a null unknown becomes
  // E_POINTER.
  const HRESULT queried = unknown ? unknown.As(&direction) : E_POINTER;
  if (!direction) return Failed(call, "add-direction gave no direction", FAILED(queried) ? queried : E_FAIL);
  return PrintDirection(call, direction.Get());
}

int RemoveDirection(const Invocation& call) {
  LONG dirId = 0;
  std::vector<std::string> words = call.args;
  // The option is taken out of the words first, so that the count below sees only BASE and DIRID.
  const bool byName = TakeNameOption(words);
  if (words.size() != 2 || !ParseDirId(words[1], dirId)) {
    *call.err << "usage: zexedbase remove-direction BASE DIRID [--name]\n";
    return 2;
  }
  Target target;
  if (!OpenBase(call, words[0], byName, target)) return 1;
  const HRESULT status = target.base->RemoveDirection(dirId);
  if (status == E_INVALIDARG) {
    *call.err << "zexedbase: the base has no direction " << words[1]
              << " (the system base's directions are not removed)\n";
    return 1;
  }
  return Report(call, status, "remove-direction");
}

int SetGenDict(const Invocation& call) {
  LONG dirId = 0;
  LONG licence = 0;
  std::vector<std::string> words;
  bool wrong = false;
  bool byName = false;
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (call.args[i] == "--licence" && i + 1 < call.args.size()) {
      wrong = wrong || !ParseNumber(call.args[++i], licence);
    } else if (call.args[i] == "--name") {
      byName = true;
    } else {
      words.push_back(call.args[i]);
    }
  }
  // Two words leave the file out, three name it; DIRID is parsed only once the count is known to
  // be right.
  if (wrong || words.size() < 2 || words.size() > 3 || !ParseDirId(words[1], dirId)) {
    *call.err << "usage: zexedbase set-gendict BASE DIRID [FILE] [--name] [--licence N]\n";
    return 2;
  }
  platform::Apartment apartment;
  Target target;
  if (!OpenBase(call, words[0], byName, target)) return 1;
  ComPtr<IUnknown> unknown;
  Variant selector = Variant::I4(dirId);
  // The direction is asked for by its identifier, not by its position in the base.
  const HRESULT found = target.base->get_Direction(*selector, unknown.Put());
  if (found == E_INVALIDARG) {
    *call.err << "zexedbase: the base has no direction " << words[1] << "\n";
    return 1;
  }
  ComPtr<IEDBaseDirection> direction;
  const HRESULT queried = SUCCEEDED(found) && unknown ? unknown.As(&direction) : found;
  if (!direction) return Failed(call, "no direction object for " + words[1], FAILED(queried) ? queried : E_FAIL);
  // Without a third word an empty path is handed to SetGenDict, the form that the help text
  // describes as choosing the default dictionary.
  Bstr file(words.size() == 3 ? WindowsPath(words[2]) : std::string());
  if (const int code = Report(call, direction->SetGenDict(file.Get(), licence), "set-gendict")) return code;
  return PrintDirection(call, direction.Get());
}

int Move(const Invocation& call) {
  std::vector<std::string> words = call.args;
  const bool byName = TakeNameOption(words);
  // One of the two places must be named, since there is no default; this is why put_Public below
  // can take every word but "--public" as private.
  if (words.size() != 2 || (words[1] != "--public" && words[1] != "--private")) {
    *call.err << "usage: zexedbase move BASE --public|--private [--name]\n";
    return 2;
  }
  Target target;
  if (!OpenBase(call, words[0], byName, target)) return 1;
  const HRESULT status = target.base->put_Public(words[1] == "--public" ? 1 : 0);
  if (status == E_INVALIDARG) {
    *call.err << "zexedbase: the system base does not move\n";
    return 1;
  }
  // Failures are reported here, to say that the base stays where it was, which leaves only the
  // success codes, S_FALSE for a locked base among them, to Report.
  if (FAILED(status)) return Failed(call, "move failed, the base stays where it was", status);
  return Report(call, status, "move");
}

int RegisterServer(const Invocation& call) {
  // Two words are accepted only when the first is --unregister; otherwise the flag stays false,
  // one word is expected, and two end in the usage message.
  const bool unregister = call.args.size() == 2 && call.args[0] == "--unregister";
  if (call.args.size() != (unregister ? 2u : 1u)) {
    *call.err << "usage: zexedbase register-server [--unregister] MODULE\n";
    return 2;
  }
  // The module is the last word in both forms, so back() finds it with or without the option.
  const HRESULT status = platform::RegisterServerModule(WindowsPath(call.args.back()), unregister);
  return Report(call, status, unregister ? "DllUnregisterServer" : "DllRegisterServer");
}

}  // namespace

// The macro names its static object after the source line, so two registrations in this file must
// not share one line.
ZX_COMMAND("add-direction",
           "  add-direction BASE DIRID [--name] [--gendict FILE] [--licence N]\n"
           "                          add the system base's direction DIRID (hexadecimal) to a base\n",
           AddDirection);
ZX_COMMAND("remove-direction", "  remove-direction BASE DIRID [--name]\n", RemoveDirection);
ZX_COMMAND("set-gendict",
           "  set-gendict BASE DIRID [FILE] [--name] [--licence N]\n"
           "                          a direction's general dictionary; without FILE the default one\n",
           SetGenDict);
ZX_COMMAND("move", "  move BASE --public|--private [--name]\n", Move);
ZX_COMMAND("register-server",
           "  register-server [--unregister] MODULE\n"
           "                          an in-process server through its own DllRegisterServer\n",
           RegisterServer);

}  // namespace zx::tool
