// The class keys of the other bitness on 64-bit Windows, reached through
// the view flag of the other side.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/activation.h"
#include "platform/strings.h"

namespace zx::platform {
namespace {

// A key of the other view, closed when its owner goes.
struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OtherViewKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

}  // namespace

HRESULT ServerOfOtherBitness(REFCLSID clsid, std::string* server) {
  server->clear();
#if defined(_WIN64)
  const REGSAM other = KEY_WOW64_32KEY;
#else
  // A 32-bit process on 32-bit Windows has no other view: the flag would be
  // ignored and reach its own keys.
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) return HRESULT_FROM_WIN32(GetLastError());
  if (!wow64) return S_OK;
  const REGSAM other = KEY_WOW64_64KEY;
#endif
  HKEY opened = nullptr;
  const std::u16string path = ToUtf16(ClassKeyPath(clsid) + "\\InprocServer32");
  LONG status =
      RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<const wchar_t*>(path.c_str()), 0, KEY_READ | other, &opened);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  const OtherViewKey key(opened);
  // The value's size first, then the value: a module path has no length
  // limit in the registry.
  DWORD type = 0;
  DWORD size = 0;
  status = RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return S_OK;
    std::u16string value(size / sizeof(char16_t) + 1, u'\0');
    DWORD got = static_cast<DWORD>((value.size() - 1) * sizeof(char16_t));
    status = RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got);
    if (status == ERROR_MORE_DATA) {
      size = got;
      status = ERROR_SUCCESS;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    value.resize(got / sizeof(char16_t));
    while (!value.empty() && value.back() == u'\0') value.pop_back();
    *server = FromUtf16(value);
    return S_OK;
  }
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  return HRESULT_FROM_WIN32(status == ERROR_SUCCESS ? ERROR_MORE_DATA : status);
}

}  // namespace zx::platform
