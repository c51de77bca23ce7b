#include "platform/activation.h"

namespace zx::platform {

HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return CoGetClassObject(clsid, context, nullptr, iid, object);
}

void FreeUnusedLibraries() { CoFreeUnusedLibraries(); }

HRESULT RegisterServerModule(const std::string& modulePath, bool unregister) {
  HMODULE module = LoadLibraryA(modulePath.c_str());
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
  if (SUCCEEDED(status_)) CoUninitialize();
}

}  // namespace zx::platform
