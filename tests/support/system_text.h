// Test texts written in UTF-8 in the sources, as the system code page spells
// them (UTF-8 on Linux, the ANSI code page on Windows).
#pragma once

#include <optional>
#include <string>

#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::test {

// The text in the system code page, or nothing when the code page cannot
// spell it (Cyrillic in code page 1252).
inline std::optional<std::string> SystemText(const std::string& utf8) {
  const std::u16string wide = platform::unicode::Utf8ToUtf16(utf8);
  std::string system = platform::FromUtf16(wide);
  if (platform::ToUtf16(system) != wide) return std::nullopt;
  return system;
}

}  // namespace zx::test
