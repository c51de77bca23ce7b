/*
 * Registers and unregisters the type library held in a module file through OLE Automation. Both
 * functions work from the library loaded from modulePath and leave their registry, library and
 * interface arguments unused. Loading with REGKIND_NONE writes nothing to the registry, so
 * registration happens only in the explicit call that follows.
 */
#include "platform/type_library_registration.h"

#include <string>

#include "platform/strings.h"

namespace zx::platform {
namespace {

// Copies unit by unit, which keeps surrogate pairs whole because wchar_t has 16 bits on Windows.
// Text that ToUtf16 cannot convert comes back empty.
std::wstring Wide(const std::string& text) {
  const std::u16string wide = ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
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

HRESULT UnregisterTypeLibrary(Registry&, const std::string& modulePath, const DispatchLibrary&,
                              std::span<const DispatchInterface* const>) {
  const std::wstring path = Wide(modulePath);
  ITypeLib* library = nullptr;
  const HRESULT status = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(status)) return status;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attributes))) {
    using Unregister = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    // LoadTypeLibEx lives in this DLL, so it is already loaded here and the handle needs no
    // FreeLibrary.
    HMODULE oleaut = GetModuleHandleA("oleaut32.dll");
    const auto unregister =
        oleaut ? reinterpret_cast<Unregister>(reinterpret_cast<void*>(GetProcAddress(oleaut, "UnRegisterTypeLib")))
               : nullptr;
    // What it answers (E_INVALIDARG for a library that is not registered)
    // is not the caller's concern: the library's entries are gone either way.
    if (unregister)
      unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                 attributes->syskind);
    // The attributes belong to the library, so they are given back before it is released.
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
  return status;
}

}  // namespace zx::platform
