// Strings handed to a caller that frees them with CoTaskMemFree.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"

namespace zx::compound {

// A copy of text in task memory; null when memory runs out.
LPOLESTR TaskString(const std::u16string& text);

inline FILETIME ToFiletime(std::uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}
inline std::uint64_t FromFiletime(const FILETIME& time) {
  return static_cast<std::uint64_t>(time.dwLowDateTime) | (static_cast<std::uint64_t>(time.dwHighDateTime) << 32);
}

}  // namespace zx::compound
