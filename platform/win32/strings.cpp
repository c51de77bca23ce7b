// The system code page of the Windows build is the ANSI code page.
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/strings.h"

namespace zx::platform {

std::u16string ToUtf16(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(out.data()), needed);
  return out;
}

std::string FromUtf16(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, size, out.data(), needed, nullptr, nullptr);
  return out;
}

// In a single-byte ANSI code page (1252) every byte is one character of its
// own, so the conversion itself keeps different names apart.
std::u16string ComparisonUnits(std::string_view text) { return ToUtf16(text); }

}  // namespace zx::platform
