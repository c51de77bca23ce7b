// Late binding on Linux: our own IDispatch over an interface's table of
// members, answering what the platform's type-library dispatch answers for
// the same calls (tests/automation holds the two builds to each other).
#include "platform/dispatch.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/activation.h"
#include "platform/registry.h"

namespace zx::platform {
namespace {

// The registry entry RegisterTypeLib makes for the library: without it the
// library is not registered, and no call is dispatched.
bool LibraryRegistered(const DispatchLibrary& library) {
  char path[128];
  std::snprintf(path, sizeof path, "TypeLib\\%s\\%x.%x\\%lx\\win64", GuidText(*library.libid).c_str(),
                static_cast<unsigned>(library.major), static_cast<unsigned>(library.minor),
                static_cast<unsigned long>(library.lcid));
  Registry& registry = SystemRegistry();
  KeyHandle key(registry);
  if (registry.OpenKey(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  const LONG status = registry.QueryValue(key.Get(), nullptr, nullptr, &type, nullptr, &size);
  return status == ERROR_SUCCESS && type == REG_SZ && size > 1;
}

char16_t Folded(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Names of the table are ASCII; they compare without regard to case.
bool SameName(const OLECHAR* given, const char* name) {
  if (!given || !name) return false;
  std::size_t i = 0;
  for (; name[i] && given[i]; ++i)
    if (Folded(given[i]) != Folded(static_cast<char16_t>(static_cast<unsigned char>(name[i])))) return false;
  return name[i] == 0 && given[i] == 0;
}

bool KindAllowed(MemberKind kind, WORD flags) {
  return (static_cast<WORD>(kind) & flags) != 0;
}

// The member that a call with these flags reaches.
const DispatchMember* FindMember(const DispatchInterface& table, DISPID id, WORD flags, bool* idKnown) {
  *idKnown = false;
  for (const DispatchMember& member : table.members) {
    if (member.id != id) continue;
    *idKnown = true;
    if (KindAllowed(member.kind, flags)) return &member;
  }
  return nullptr;
}

// A VARIANT that is cleared when it goes.
struct Owned {
  VARIANT v;
  Owned() { VariantInit(&v); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { VariantClear(&v); }
};

// Hands out the arguments of a call in declaration order: an argument named
// by its position wherever it stands, the others from the positional ones
// in the order the caller gave them (rgvarg holds them last first, after the
// named ones).
class ArgumentCursor {
 public:
  ArgumentCursor(const DISPPARAMS& params, std::size_t inCount, bool put)
      : params_(params), inCount_(inCount), put_(put) {}

  // The argument for in-argument i, or null when the caller gave none.
  const VARIANT* Next(std::size_t i, UINT* rgIndex) {
    if (put_ && i + 1 == inCount_) {
      // A property write's value is the argument named DISPID_PROPERTYPUT.
      return Named(DISPID_PROPERTYPUT, rgIndex);
    }
    if (const VARIANT* named = Named(static_cast<DISPID>(i), rgIndex)) return named;
    if (used_ + params_.cNamedArgs >= params_.cArgs) return nullptr;
    *rgIndex = static_cast<UINT>(params_.cArgs - 1 - used_);
    ++used_;
    return &params_.rgvarg[*rgIndex];
  }

 private:
  const VARIANT* Named(DISPID id, UINT* rgIndex) const {
    for (UINT n = 0; n < params_.cNamedArgs; ++n) {
      if (params_.rgdispidNamedArgs[n] == id) {
        *rgIndex = n;
        return &params_.rgvarg[n];
      }
    }
    return nullptr;
  }

  const DISPPARAMS& params_;
  std::size_t inCount_;
  bool put_;
  std::size_t used_ = 0;  // positional arguments taken
};

// The argument converted to the member's type. Where the member takes an
// object, a script's null or nothing (VT_NULL, VT_EMPTY) is no object: a
// null pointer, as a vtable caller would give.
HRESULT Convert(const VARIANT& given, VARTYPE type, VARIANT* out) {
  if (type == VT_VARIANT) return VariantCopyInd(out, &given);
  if (type == VT_UNKNOWN && IsNoObject(given)) {
    out->vt = VT_UNKNOWN;
    out->punkVal = nullptr;
    return S_OK;
  }
  const VARTYPE wanted = type == VT_USERDEFINED ? static_cast<VARTYPE>(VT_I4) : type;
  return VariantChangeType(out, &given, 0, wanted);
}

}  // namespace

HRESULT DispatchGetTypeInfoCount(const DispatchLibrary&, UINT* count) {
  if (!count) return E_INVALIDARG;
  // No type information objects on this build: the tables stand for them.
  *count = 0;
  return S_OK;
}

HRESULT DispatchGetTypeInfo(const DispatchLibrary&, const DispatchInterface&, UINT, LCID, ITypeInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT DispatchGetIDsOfNames(const DispatchLibrary& library, const DispatchInterface& table, REFIID, LPOLESTR* names,
                              UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_INVALIDARG;
  if (!LibraryRegistered(library)) return TYPE_E_LIBNOTREGISTERED;
  if (count == 0) return S_OK;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const DispatchMember* found = nullptr;
  for (const DispatchMember& member : table.members) {
    if (SameName(names[0], member.name)) {
      found = &member;
      break;
    }
  }
  if (!found) return DISP_E_UNKNOWNNAME;
  ids[0] = found->id;
  HRESULT status = S_OK;
  for (UINT i = 1; i < count; ++i) {
    for (std::size_t a = 0; a < found->argumentCount; ++a) {
      if (SameName(names[i], found->argumentNames[a])) ids[i] = static_cast<DISPID>(a);
    }
    if (ids[i] == DISPID_UNKNOWN) status = DISP_E_UNKNOWNNAME;
  }
  return status;
}

HRESULT DispatchInvoke(const DispatchLibrary& library, const DispatchInterface& table, void* object, DISPID id,
                       REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                       UINT* argumentError) {
  if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!LibraryRegistered(library)) return TYPE_E_LIBNOTREGISTERED;
  if (!params) return E_INVALIDARG;
  bool idKnown = false;
  const DispatchMember* member = FindMember(table, id, flags, &idKnown);
  if (!member) return DISP_E_MEMBERNOTFOUND;

  const bool put = member->kind == MemberKind::PropertyPut;
  const std::size_t inCount = member->InCount();
  if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
  // Arguments beyond a property read's own index into its result, which is
  // no collection; those beyond a method's or a write's are not looked at.
  if (member->kind == MemberKind::PropertyGet && params->cArgs > inCount) return DISP_E_NOTACOLLECTION;

  if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
  if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;

  std::vector<Owned> converted(inCount);
  std::vector<VARIANT> arguments(inCount);
  ArgumentCursor cursor(*params, inCount, put);
  for (std::size_t i = 0; i < inCount; ++i) {
    UINT rgIndex = 0;
    const VARIANT* given = cursor.Next(i, &rgIndex);
    // A property write takes its value only as the argument named
    // DISPID_PROPERTYPUT.
    if (!given) return put ? DISP_E_PARAMNOTFOUND : DISP_E_BADPARAMCOUNT;
    const HRESULT status = Convert(*given, member->arguments[i].type, &converted[i].v);
    if (FAILED(status)) {
      if (argumentError) *argumentError = rgIndex;
      return status;
    }
    arguments[i] = converted[i].v;
  }

  VARIANT value;
  VariantInit(&value);
  const HRESULT status = member->call(object, arguments.data(), &value);
  if (FAILED(status)) {
    if (exception) {
      *exception = EXCEPINFO{};
      exception->scode = status;
    }
    return DISP_E_EXCEPTION;
  }
  if (result) {
    VariantInit(result);
    *result = DispatchableResult(value);
  } else {
    VariantClear(&value);
  }
  return S_OK;
}

void ReleaseDispatchCache() {}

}  // namespace zx::platform
