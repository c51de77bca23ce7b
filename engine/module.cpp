// The engine module's entry points.
#include <string>

#include "engine_contract/engine_ids.h"
#include "engine/host.h"
#include "engine/journal.h"
#include "engine/opener.h"
#include "platform/activation.h"
#include "platform/com_boundary.h"
#include "platform/module_count.h"

#if defined(_WIN32)
#define ZX_ENGINE_EXPORT extern "C"
#else
// Default visibility keeps the entry points exported even when the module is built with hidden
// symbols, so a loader can find them by name.
#define ZX_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using zx::platform::Registry;

constexpr const char* kDescription = "Zexed reference dictionary engine";

// Creates the key if it is absent and writes one string value in it; a null name addresses the
// key's default value.
bool WriteDefault(Registry& registry, const std::string& path, const char* name, const std::string& text) {
  zx::platform::KeyHandle key(registry);
  if (registry.CreateKey(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(),
                         nullptr) != ERROR_SUCCESS)
    return false;
  // The size includes the terminating zero, as REG_SZ data is expected to.
  const LONG status = registry.SetValue(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>(text.size() + 1));
  return status == ERROR_SUCCESS;
}

}  // namespace

// The entry points are a boundary as the interface members are: nothing
// thrown below them leaves the module.
ZX_ENGINE_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  // Checked and cleared before Guard is entered, so a refusal or a failed allocation below leaves
  // the caller with a null pointer.
  if (!object) return E_POINTER;
  *object = nullptr;
  return zx::Guard([&]() -> HRESULT {
    if (!IsEqualGUID(clsid, zx::engine::kEngineClass)) return CLASS_E_CLASSNOTAVAILABLE;
    zx::ComPtr<zx::engine::Opener> opener = zx::engine::Opener::Make();
    if (!opener) return E_OUTOFMEMORY;
    // A successful query gives the caller its own reference, which keeps the opener alive when the
    // local pointer lets go; after a refused iid that local release is the last one.
    const HRESULT status = opener->QueryInterface(iid, object);
    zx::engine::Journal("class object " + zx::platform::GuidText(iid) + (SUCCEEDED(status) ? " ok" : " refused"));
    return status;
  });
}

ZX_ENGINE_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  // S_FALSE keeps the module loaded while the count is above zero.
  return zx::ModuleCount::Current() == 0 ? S_OK : S_FALSE;
}

ZX_ENGINE_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() {
  return zx::Guard([]() -> HRESULT {
    Registry* registry = zx::engine::host::Registry();
    const std::string module = zx::engine::host::ModulePath();
    // An empty path means the host could not find the module's file; it is refused before anything
    // is written, so no server entry without a file arises.
    if (!registry || module.empty()) return E_UNEXPECTED;
    const std::string classKey = zx::platform::ClassKeyPath(zx::engine::kEngineClass);
    const std::string serverKey = classKey + "\\InprocServer32";
    // Evaluation stops at the first failed write, and values written before it stay in the
    // registry.
    if (!WriteDefault(*registry, classKey, nullptr, kDescription) ||
        !WriteDefault(*registry, serverKey, nullptr, module) ||
        !WriteDefault(*registry, serverKey, "ThreadingModel", "Apartment"))
      return E_ACCESSDENIED;
    return S_OK;
  });
}

ZX_ENGINE_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() {
  return zx::Guard([]() -> HRESULT {
    Registry* registry = zx::engine::host::Registry();
    if (!registry) return E_UNEXPECTED;
    const std::string classKey = zx::platform::ClassKeyPath(zx::engine::kEngineClass);
    // The subkey goes first because the registry's plain key deletion refuses a key that still has
    // subkeys. Its status is not looked at: a subkey left behind makes the next deletion fail.
    registry->DeleteKey(HKEY_CLASSES_ROOT, (classKey + "\\InprocServer32").c_str());
    const LONG status = registry->DeleteKey(HKEY_CLASSES_ROOT, classKey.c_str());
    // A class key that is already missing counts as success, so unregistering twice is harmless.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : E_ACCESSDENIED;
  });
}
