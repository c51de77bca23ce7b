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

std::string ServerOfOtherBitness(REFCLSID clsid) {
#if defined(_WIN64)
  const REGSAM other = KEY_WOW64_32KEY;
#else
  // A 32-bit process on 32-bit Windows has no other view: the flag would be
  // ignored and reach its own keys.
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return std::string();
  const REGSAM other = KEY_WOW64_64KEY;
#endif
  HKEY opened = nullptr;
  const std::u16string path = ToUtf16(ClassKeyPath(clsid) + "\\InprocServer32");
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, reinterpret_cast<const wchar_t*>(path.c_str()), 0, KEY_READ | other,
                    &opened) != ERROR_SUCCESS)
    return std::string();
  const OtherViewKey key(opened);
  wchar_t value[MAX_PATH * 4] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  const LONG status = RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
  return FromUtf16(std::u16string(reinterpret_cast<const char16_t*>(value)));
}

}  // namespace zx::platform
