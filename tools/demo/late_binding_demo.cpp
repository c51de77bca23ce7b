// A client of the registered component that knows nothing of it but its
// ProgID and member names: it creates the catalogue, lists it, adds a base
// in edit mode, saves it into an archive when the component can, and
// removes it again, every call bound late through IDispatch.
//
//   zexedbase-demo [--root DIR] [--archive PATH] [--list | --add NAME | --remove NAME]
//
// --root (Linux) is the platform root whose HKEY_CLASSES_ROOT holds the
// registration; --archive is where the new base is saved (a Windows path,
// default C:\zexedbase-demo.zxb). --list only lists the catalogue; --add
// adds a public base NAME (plain ASCII) and keeps it, --remove removes the
// base NAME (so that another client, of the other bitness for one, can be
// shown it).
// Every failing call is reported in words, with its status, and ends the
// program with status 1.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/activation.h"
#include "platform/com_ptr.h"
#include "platform/console.h"
#include "platform/platform_root.h"
#include "platform/strings.h"
#include "platform/variant.h"

namespace {

using zx::ComPtr;
using zx::Variant;

constexpr const char* kProgId = "ZexEDBase.ZexEDBases";
constexpr const char* kBaseName = "Demo base";

std::string Hex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

// The words fit the calls this program makes and are not general texts for these codes. main
// prints the number beside them, so a status that falls to the default can still be identified.
std::string Meaning(HRESULT status) {
  switch (status) {
    case E_ACCESSDENIED:
      return "access denied (is the edit mode on?)";
    case E_INVALIDARG:
      return "no such base, or a locked one";
    case E_NOTIMPL:
      return "not available in this build of the component";
    case E_FAIL:
      return "the operation failed";
    case REGDB_E_CLASSNOTREG:
      return "the class is not registered";
    case CO_E_CLASSSTRING:
      return "the ProgID is not registered";
    case TYPE_E_LIBNOTREGISTERED:
      return "the type library is not registered";
    case DISP_E_UNKNOWNNAME:
      return "no member of that name";
    case RPC_E_DISCONNECTED:
      return "the object's base is gone";
    default:
      return "failed";
  }
}

// Raised for a failing call; main reports it.
struct CallFailed {
  // The member or step that failed, worded to stand before a colon in main's message.
  std::string what;
  HRESULT status;
};

// A member called by its name, arguments in the caller's order. A member
// that fails hands on its own status (inside DISP_E_EXCEPTION).
Variant Call(IDispatch* object, const std::string& name, WORD flags, std::vector<Variant> arguments = {}) {
  // A local copy is needed because LPOLESTR points to writable text; it has to outlive the
  // GetIDsOfNames call below.
  std::u16string wide = zx::platform::ToUtf16(name);
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(wide.data())};
  DISPID id = 0;
  HRESULT status = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(status)) throw CallFailed{"finding " + name, status};
  std::vector<VARIANT> args;
  // IDispatch takes arguments last first: for AddBase(name, 0), args[0] is the 0 and args[1] the
  // name. These are plain VARIANT copies that share their strings and objects with arguments,
  // which stays the owner, so args must not be cleared.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) args.push_back(**it);
  // A property put has to pass its new value as an argument named DISPID_PROPERTYPUT. The id lives
  // out here because params keeps a pointer to it until Invoke returns.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO exception = {};
  status = object->Invoke(id, IID_NULL, 0, flags, &params, result.Get(), &exception, nullptr);
  // Freed before the status is examined, so the throw below cannot leak them. The structure starts
  // zeroed and SysFreeString accepts null, so this also holds when the call filled in nothing.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // Puts the member's own status in place of the general one, so that Meaning and the E_NOTIMPL
  // test in Run see the real cause. If scode holds no failure, DISP_E_EXCEPTION is kept.
  if (status == DISP_E_EXCEPTION && FAILED(exception.scode)) status = exception.scode;
  if (FAILED(status)) throw CallFailed{name, status};
  return result;
}

// Both flags are passed so that a member answers whether it is a method or a readable property.
Variant Get(IDispatch* object, const std::string& name, std::vector<Variant> arguments = {}) {
  return Call(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(arguments));
}

// A text result, as UTF-8 for the console on both builds.
std::string TextOf(const Variant& value) {
  // The conversion goes into a second Variant and leaves the caller's value alone; the cast is
  // there because VariantChangeType takes a non-const source. A value with no text form shows as
  // "?" and does not end the listing.
  Variant text;
  if (FAILED(VariantChangeType(text.Get(), const_cast<VARIANT*>(value.Get()), 0, VT_BSTR))) return "?";
  return zx::platform::ToUtf8(zx::platform::FromBstr(text->bstrVal));
}

// Throws where TextOf would carry on, since loops run up to the numbers read here and a made-up
// value would mislead them.
long NumberOf(const Variant& value) {
  Variant number;
  if (FAILED(VariantChangeType(number.Get(), const_cast<VARIANT*>(value.Get()), 0, VT_I4))) throw CallFailed{"reading a number", E_FAIL};
  return number->lVal;
}

// The type is tested first because punkVal is one member of a union. IDispatch derives from
// IUnknown, so the same member serves both types. QueryInterface adds a reference, so the object
// outlives the temporary Variant that List passes in.
ComPtr<IDispatch> ObjectOf(const Variant& value, const std::string& what) {
  ComPtr<IDispatch> object;
  if ((value->vt != VT_UNKNOWN && value->vt != VT_DISPATCH) || !value->punkVal ||
      FAILED(value->punkVal->QueryInterface(IID_IDispatch, object.PutVoid())))
    throw CallFailed{what + " gave no object", E_FAIL};
  return object;
}

Variant Text(const std::string& text) { return Variant::AdoptBstr(zx::platform::ToBstr(text)); }

// Built with push_back because a braced list would copy its elements, while this lets them be
// moved.
std::vector<Variant> Args(Variant a) {
  std::vector<Variant> list;
  list.push_back(std::move(a));
  return list;
}
std::vector<Variant> Args(Variant a, Variant b) {
  std::vector<Variant> list = Args(std::move(a));
  list.push_back(std::move(b));
  return list;
}
std::vector<Variant> Args(Variant a, Variant b, Variant c) {
  std::vector<Variant> list = Args(std::move(a), std::move(b));
  list.push_back(std::move(c));
  return list;
}

// Indexes run from 0 to Count - 1 for bases and for the directions in each. A call that fails at
// any point throws and ends the listing.
void List(IDispatch* catalogue) {
  const long count = NumberOf(Get(catalogue, "Count"));
  std::cout << "The catalogue has " << count << " bases:\n";
  for (long i = 0; i < count; ++i) {
    ComPtr<IDispatch> base = ObjectOf(Get(catalogue, "Base", Args(Variant::I2(static_cast<SHORT>(i)))), "Base");
    std::cout << "  " << i << "  " << TextOf(Get(base.Get(), "Name")) << "  (" << TextOf(Get(base.Get(), "Path"))
              << ")\n";
    const long directions = NumberOf(Get(base.Get(), "Count"));
    for (long d = 0; d < directions; ++d) {
      ComPtr<IDispatch> direction =
          ObjectOf(Get(base.Get(), "Direction", Args(Variant::I2(static_cast<SHORT>(d)))), "Direction");
      char id[16];
      // Shown in hexadecimal: 1033 prints as 409.
      std::snprintf(id, sizeof id, "%lX", NumberOf(Get(direction.Get(), "DirID")));
      std::cout << "       " << id << "  " << TextOf(Get(direction.Get(), "Name")) << "\n";
    }
  }
}

// What the demo does: the whole walk, or one step of it.
struct Task {
  enum Kind { kWalk, kList, kAdd, kRemove } kind = kWalk;
  std::string name;  // of the base to add or remove
};

int Run(const std::string& archive, const Task& task) {
  CLSID clsid = GUID_NULL;
  HRESULT status = zx::platform::ClassIdFromProgId(kProgId, &clsid);
  if (FAILED(status)) throw CallFailed{std::string("looking up ") + kProgId, status};
  ComPtr<IDispatch> catalogue;
  status = zx::platform::CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, catalogue.PutVoid());
  if (FAILED(status)) throw CallFailed{std::string("creating ") + kProgId, status};
  std::cout << "Created " << kProgId << ".\n";
  List(catalogue.Get());
  if (task.kind == Task::kList) return 0;
  if (task.kind == Task::kAdd || task.kind == Task::kRemove) {
    Call(catalogue.Get(), "SetEditMode", DISPATCH_METHOD, Args(Text("demo"), Variant::I4(1)));
    if (task.kind == Task::kAdd) {
      ComPtr<IDispatch> base = ObjectOf(
          Call(catalogue.Get(), "AddBase", DISPATCH_METHOD, Args(Text(task.name), Variant::I4(1))), "AddBase");
      std::cout << "Added the public base \"" << TextOf(Get(base.Get(), "Name")) << "\".\n";
    } else {
      Call(catalogue.Get(), "RemoveBase", DISPATCH_METHOD, Args(Text(task.name)));
      std::cout << "Removed the base \"" << task.name << "\".\n";
    }
    Call(catalogue.Get(), "SetEditMode", DISPATCH_METHOD, Args(Text("demo"), Variant::I4(0)));
    return 0;
  }

  Call(catalogue.Get(), "SetEditMode", DISPATCH_METHOD, Args(Text("demo"), Variant::I4(1)));
  ComPtr<IDispatch> added =
      ObjectOf(Call(catalogue.Get(), "AddBase", DISPATCH_METHOD, Args(Text(kBaseName), Variant::I4(0))), "AddBase");
  std::cout << "Added the private base \"" << TextOf(Get(added.Get(), "Name")) << "\" in "
            << TextOf(Get(added.Get(), "Path")) << ".\n";

  Variant noProgress;
  noProgress->vt = VT_UNKNOWN;
  noProgress->punkVal = nullptr;
  try {
    Call(catalogue.Get(), "SaveArchive", DISPATCH_METHOD, Args(Text(kBaseName), Text(archive), std::move(noProgress)));
    std::cout << "Saved it into " << archive << ".\n";
  } catch (const CallFailed& failed) {
    if (failed.status != E_NOTIMPL) throw;
    std::cout << "Saving into an archive: " << Meaning(E_NOTIMPL) << ".\n";
  }

  Call(catalogue.Get(), "RemoveBase", DISPATCH_METHOD, Args(Text(kBaseName)));
  Call(catalogue.Get(), "SetEditMode", DISPATCH_METHOD, Args(Text("demo"), Variant::I4(0)));
  std::cout << "Removed it again; the catalogue has " << NumberOf(Get(catalogue.Get(), "Count")) << " bases.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string archive = "C:\\zexedbase-demo.zxb";
  Task task;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--root" && i + 1 < argc && zx::platform::RootIsSelectable()) {
      zx::platform::SetRoot(argv[++i]);
    } else if (word == "--archive" && i + 1 < argc) {
      archive = argv[++i];
    } else if (word == "--list" && task.kind == Task::kWalk) {
      task.kind = Task::kList;
    } else if ((word == "--add" || word == "--remove") && i + 1 < argc && task.kind == Task::kWalk) {
      task.kind = word == "--add" ? Task::kAdd : Task::kRemove;
      task.name = argv[++i];
    } else {
      std::cerr << "usage: zexedbase-demo [--root DIR] [--archive PATH] [--list | --add NAME | --remove NAME]\n";
      return 2;
    }
  }
  zx::platform::UseBinaryStandardStreams();
  zx::platform::Apartment apartment;
  if (FAILED(apartment.Status())) {
    std::cerr << "zexedbase-demo: the apartment could not be entered (" << Hex(apartment.Status()) << ")\n";
    return 1;
  }
  int result = 1;
  try {
    result = Run(archive, task);
  } catch (const CallFailed& failed) {
    std::cerr << "zexedbase-demo: " << failed.what << ": " << Meaning(failed.status) << " (" << Hex(failed.status)
              << ")\n";
  }
  zx::platform::FreeUnusedLibraries();
  return result;
}
