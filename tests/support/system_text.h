// Test texts written in UTF-8 in the sources, as the component holds them:
// UTF-8 on both builds, whatever the system code page.
#pragma once

#include <optional>
#include <string>

#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::test {

// The text as the component's strings hold it, or nothing when it is no
// UTF-8.
inline std::optional<std::string> SystemText(const std::string& utf8) {
  std::string text;
  if (!platform::FromUtf16Exact(platform::unicode::Utf8ToUtf16(utf8), &text) || text != utf8) return std::nullopt;
  return text;
}

}  // namespace zx::test
