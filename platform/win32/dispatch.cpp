// Late binding on Windows: the platform's dispatch through the registered
// type library. The library is loaded once and kept, with the type
// information of each interface asked for.
#include "platform/dispatch.h"

#include <mutex>
#include <vector>

namespace zx::platform {
namespace {

struct Cache {
  std::mutex lock;
  ITypeLib* library = nullptr;
  std::vector<std::pair<const DispatchInterface*, ITypeInfo*>> infos;
};

Cache& TheCache() {
  static Cache* cache = new Cache();  // kept to the end of the process; emptied at module unload
  return *cache;
}

// The locale to ask the loader for. Script hosts call with the neutral
// locale, and the loader finds a library registered under a locale only
// when asked for exactly that one: the neutral and default locales stand for
// the library's own.
LCID LoaderLocale(const DispatchLibrary& library, LCID lcid) {
  if (PRIMARYLANGID(LANGIDFROMLCID(lcid)) == LANG_NEUTRAL) return library.lcid;
  return lcid;
}

HRESULT TypeInfoOf(const DispatchLibrary& library, const DispatchInterface& table, LCID lcid, ITypeInfo** info) {
  *info = nullptr;
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (const auto& [known, held] : cache.infos) {
    if (known == &table) {
      held->AddRef();
      *info = held;
      return S_OK;
    }
  }
  if (!cache.library) {
    ITypeLib* loaded = nullptr;
    const LCID locale = LoaderLocale(library, lcid);
    HRESULT status = LoadRegTypeLib(*library.libid, library.major, library.minor, locale, &loaded);
    // A library of one locale serves every other.
    if (FAILED(status) && locale != library.lcid)
      status = LoadRegTypeLib(*library.libid, library.major, library.minor, library.lcid, &loaded);
    if (FAILED(status)) return status;
    cache.library = loaded;
  }
  ITypeInfo* found = nullptr;
  const HRESULT status = cache.library->GetTypeInfoOfGuid(*table.iid, &found);
  if (FAILED(status)) return status;
  cache.infos.emplace_back(&table, found);
  found->AddRef();
  *info = found;
  return S_OK;
}

// The object parameters of the member a call reaches, by position.
std::vector<bool> ObjectParameters(const DispatchInterface& table, DISPID id, WORD flags) {
  for (const DispatchMember& member : table.members) {
    if (member.id != id || (static_cast<WORD>(member.kind) & flags) == 0) continue;
    std::vector<bool> objects(member.InCount());
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i] = member.arguments[i].type == VT_UNKNOWN;
    return objects;
  }
  return {};
}

// A copy of the call's arguments in which a script's null or nothing given
// for an object parameter is a null IUnknown, which the platform's dispatch
// takes (it refuses VT_NULL there with DISP_E_TYPEMISMATCH); false when no
// argument needs it. The copies are shallow: nothing in them is freed.
bool WithNullObjects(const DispatchInterface& table, DISPID id, WORD flags, const DISPPARAMS& params,
                     std::vector<VARIANT>* arguments) {
  if (params.cArgs == 0 || !params.rgvarg || params.cNamedArgs > params.cArgs) return false;
  if (params.cNamedArgs > 0 && !params.rgdispidNamedArgs) return false;
  const std::vector<bool> objects = ObjectParameters(table, id, flags);
  bool changed = false;
  arguments->assign(params.rgvarg, params.rgvarg + params.cArgs);
  for (UINT i = 0; i < params.cArgs; ++i) {
    // Named arguments come first and name their position; the positional
    // ones follow, the last first.
    const DISPID position = i < params.cNamedArgs ? params.rgdispidNamedArgs[i] : static_cast<DISPID>(params.cArgs - 1 - i);
    if (position < 0 || static_cast<std::size_t>(position) >= objects.size() || !objects[position]) continue;
    if (!IsNoObject(params.rgvarg[i])) continue;
    VARIANT& argument = (*arguments)[i];
    argument.vt = VT_UNKNOWN;
    argument.punkVal = nullptr;
    changed = true;
  }
  return changed;
}

}  // namespace

HRESULT DispatchGetTypeInfoCount(const DispatchLibrary&, UINT* count) {
  if (!count) return E_INVALIDARG;
  *count = 1;
  return S_OK;
}

HRESULT DispatchGetTypeInfo(const DispatchLibrary& library, const DispatchInterface& table, UINT index, LCID lcid,
                            ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return TypeInfoOf(library, table, lcid, info);
}

HRESULT DispatchGetIDsOfNames(const DispatchLibrary& library, const DispatchInterface& table, REFIID, LPOLESTR* names,
                              UINT count, LCID lcid, DISPID* ids) {
  ITypeInfo* info = nullptr;
  const HRESULT loaded = TypeInfoOf(library, table, lcid, &info);
  if (FAILED(loaded)) return loaded;
  const HRESULT status = info->GetIDsOfNames(names, count, ids);
  info->Release();
  return status;
}

HRESULT DispatchInvoke(const DispatchLibrary& library, const DispatchInterface& table, void* object, DISPID id,
                       REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                       UINT* argumentError) {
  if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT loaded = TypeInfoOf(library, table, lcid, &info);
  if (FAILED(loaded)) return loaded;
  std::vector<VARIANT> arguments;
  DISPPARAMS given = params ? *params : DISPPARAMS{};
  if (params && WithNullObjects(table, id, flags, *params, &arguments)) given.rgvarg = arguments.data();
  const HRESULT status = info->Invoke(object, id, flags, params ? &given : nullptr, result, exception, argumentError);
  info->Release();
  if (SUCCEEDED(status) && result) *result = DispatchableResult(*result);
  return status;
}

void ReleaseDispatchCache() {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (auto& [table, info] : cache.infos) info->Release();
  cache.infos.clear();
  if (cache.library) cache.library->Release();
  cache.library = nullptr;
}

}  // namespace zx::platform
