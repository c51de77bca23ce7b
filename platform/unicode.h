// Unicode helpers shared by the registry store, the name comparison and the
// compound-file engine: UTF-8/UTF-16 conversion and simple case mappings.
#pragma once

#include <string>
#include <string_view>

namespace zx::platform::unicode {

// Simple (one-to-one) case mappings over the Basic Multilingual Plane;
// characters without a mapping are returned unchanged.
char16_t ToLower(char16_t c);
char16_t ToUpper(char16_t c);

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace zx::platform::unicode
