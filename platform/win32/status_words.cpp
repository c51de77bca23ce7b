#include <windows.h>

#include "platform/status_text.h"
#include "platform/strings.h"

namespace zx::platform {

std::string SystemStatusWords(HRESULT status) {
  // A Win32 error carried as an HRESULT is looked up as the error itself.
  DWORD code = static_cast<DWORD>(status);
  if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFFu;
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string words = length && buffer
                          ? FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length))
                          : std::string();
  if (buffer) LocalFree(buffer);
  // The system's text ends with a full stop and a line break.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return words;
}

}  // namespace zx::platform
