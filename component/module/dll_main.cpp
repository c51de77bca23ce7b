// The module's entry points: the class objects of the three classes, the
// unload check from the one module count, and self-registration.
#include "component/class_table.h"
#include "component/registration.h"
#include "platform/activation.h"
#include "platform/com.h"
#include "platform/com_boundary.h"
#include "platform/dispatch.h"
#include "platform/module_count.h"
#include "platform/registry.h"

#if defined(_WIN32)
#define ZX_EXPORT extern "C"
#else
#include "platform/module_host.h"
#include "platform/platform_root.h"
#define ZX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

std::string ThisModule() {
  static const char marker = 0;
  return zx::platform::ModulePathOf(&marker);
}

}  // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by the process (not at its end): what was kept of the type
    // library goes with the module.
    zx::platform::ReleaseDispatchCache();
  }
  return TRUE;
}
#else
// The loader's call before any other: this module's platform works in the
// host's root.
ZX_EXPORT void ZxModuleAttach(const zx::platform::ModuleHost* host) {
  if (host && host->size >= sizeof(zx::platform::ModuleHost) && host->root) zx::platform::SetRoot(host->root());
}
#endif

// The entry points are a boundary as the interface members are: nothing
// thrown below them leaves the module.
ZX_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return zx::Guard([&]() -> HRESULT { return zx::component::GetClassObject(clsid, iid, object); });
}

ZX_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return zx::ModuleCount::Current() == 0 ? S_OK : S_FALSE; }

ZX_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() {
  return zx::Guard([]() -> HRESULT {
    const std::string module = ThisModule();
    if (module.empty()) return E_UNEXPECTED;
    return zx::component::RegisterServer(zx::platform::SystemRegistry(), module);
  });
}

ZX_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
  return zx::Guard([]() -> HRESULT {
    const std::string module = ThisModule();
    if (module.empty()) return E_UNEXPECTED;
    return zx::component::UnregisterServer(zx::platform::SystemRegistry(), module);
  });
}
