#include "platform/type_library_registration.h"

#include <cstdio>
#include <string>

#include "platform/activation.h"
#include "platform/strings.h"

namespace zx::platform {
namespace {

// Copies unit by unit, which keeps surrogate pairs whole because wchar_t has 16 bits on Windows.
// Text that ToUtf16 cannot convert comes back empty.
std::wstring Wide(const std::string& text) {
  const std::u16string wide = ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

// Whether the library's entry for this module's system kind is still
// registered: ERROR_SUCCESS when it is, ERROR_FILE_NOT_FOUND when it is not,
// or what kept the registry from telling.
LONG ModuleEntryStatus(Registry& registry, const TLIBATTR& attributes) {
  char path[160];
  std::snprintf(path, sizeof path, "TypeLib\\%s\\%x.%x\\%lx\\%s", GuidText(attributes.guid).c_str(),
                static_cast<unsigned>(attributes.wMajorVerNum), static_cast<unsigned>(attributes.wMinorVerNum),
                static_cast<unsigned long>(attributes.lcid), attributes.syskind == SYS_WIN64 ? "win64" : "win32");
  KeyHandle key(registry);
  const LONG status = registry.OpenKey(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.Put());
  return status == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : status;
}

}  // namespace

HRESULT RegisterTypeLibrary(Registry&, const std::string& modulePath, const DispatchLibrary&,
                            std::span<const DispatchInterface* const>) {
  std::wstring path = Wide(modulePath);
  ITypeLib* library = nullptr;
  HRESULT status = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(status)) return status;
  status = RegisterTypeLib(library, path.data(), nullptr);
  library->Release();
  return status;
}

HRESULT UnregisterTypeLibrary(Registry& registry, const std::string& modulePath, const DispatchLibrary&,
                              std::span<const DispatchInterface* const>) {
  const std::wstring path = Wide(modulePath);
  ITypeLib* library = nullptr;
  HRESULT status = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(status)) return status;
  TLIBATTR* attributes = nullptr;
  status = library->GetLibAttr(&attributes);
  if (SUCCEEDED(status)) {
    using Unregister = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    HMODULE oleaut = GetModuleHandleA("oleaut32.dll");
    const auto unregister =
        oleaut ? reinterpret_cast<Unregister>(reinterpret_cast<void*>(GetProcAddress(oleaut, "UnRegisterTypeLib")))
               : nullptr;
    if (unregister) {
      status = unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                          attributes->syskind);
      // It refuses a library that is not registered (E_INVALIDARG, or
      // TYPE_E_REGISTRYACCESS): that is nothing to do. Any other refusal
      // stands while the module's entry is still there, and so does a
      // registry that cannot tell.
      if (FAILED(status)) {
        const LONG entry = ModuleEntryStatus(registry, *attributes);
        if (entry == ERROR_FILE_NOT_FOUND) status = S_OK;
        else if (entry != ERROR_SUCCESS) status = HRESULT_FROM_WIN32(entry);
      }
    }
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
  return status;
}

}  // namespace zx::platform
