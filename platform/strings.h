// Strings of the component: narrow strings in the system code page inside
// (the ANSI code page on Windows, UTF-8 on Linux), BSTRs at the interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace zx::platform {

// A BSTR's text in the system code page; a null BSTR is the empty string.
std::string FromBstr(BSTR text);
// A new BSTR for the text (never null unless memory runs out).
BSTR ToBstr(std::string_view text);

// UTF-16 <-> system code page, for the storage names and tools.
std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view text);

// The same conversions, refusing instead of replacing: false when a byte
// sequence of the text is no character of the system code page, or when a
// UTF-16 character has no form in it (it never becomes "?" or U+FFFD, so two
// different names never become one). *out is left alone then.
bool ToUtf16Exact(std::string_view text, std::u16string* out);
bool FromUtf16Exact(std::u16string_view text, std::string* out);

// Case-insensitive comparison of names in the system code page, folding
// every letter that has a simple case mapping (not only ASCII): the rule of
// the run-time library's _mbsicmp in a locale of the system code page.
// Answers <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// strtol(text, nullptr, 16) with the Windows run-time library's 32-bit long:
// leading blanks, a sign and "0x" accepted, stops at the first non-digit,
// no digits give 0, values beyond the 32-bit range give the nearest limit.
std::int32_t HexToLong(const char* text);

}  // namespace zx::platform
