#include "platform/activation.h"

#include "platform/strings.h"

namespace zx::platform {

HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return CoGetClassObject(clsid, context, nullptr, iid, object);
}

HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return CoCreateInstance(clsid, outer, context, iid, object);
}

HRESULT ClassIdFromProgId(const std::string& progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  const std::u16string wide = ToUtf16(progId);
  return CLSIDFromProgID(reinterpret_cast<const wchar_t*>(wide.c_str()), clsid);
}

void FreeUnusedLibraries() { CoFreeUnusedLibraries(); }

namespace {

std::wstring WidePath(const std::string& path) {
  const std::u16string wide = ToUtf16(path);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

bool ModuleIsLoaded(const std::string& modulePath) { return GetModuleHandleW(WidePath(modulePath).c_str()) != nullptr; }

std::string ModulePathOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const wchar_t*>(address), &module))
    return {};
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path), length));
}

HRESULT RegisterServerModule(const std::string& modulePath, bool unregister) {
  HMODULE module = LoadLibraryW(WidePath(modulePath).c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto entry = reinterpret_cast<Entry>(
      reinterpret_cast<void*>(GetProcAddress(module, unregister ? "DllUnregisterServer" : "DllRegisterServer")));
  const HRESULT status = entry ? entry() : HRESULT_FROM_WIN32(GetLastError());
  FreeLibrary(module);
  return status;
}

Apartment::Apartment() : status_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

Apartment::~Apartment() {
  // S_FALSE (COM was already initialised on this thread) counts as success and needs its own
  // CoUninitialize; a failed call must not be balanced.
  if (SUCCEEDED(status_)) CoUninitialize();
}

}  // namespace zx::platform
