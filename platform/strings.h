// Strings of the component: UTF-8 inside on both builds, UTF-16 in BSTRs at
// the interface and at the platform's wide calls. The system code page (the
// ANSI code page on Windows, UTF-8 on Linux) is used only by the stored
// formats that are defined in its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace zx::platform {

// A BSTR's text as UTF-8; a null BSTR is the empty string.
std::string FromBstr(BSTR text);
// A new BSTR for the text (never null unless memory runs out).
BSTR ToBstr(std::string_view text);

// UTF-16 <-> UTF-8. Invalid sequences become U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view text);

// The same conversions, refusing instead of replacing: false when a byte
// sequence of the text is no UTF-8 character, or when the UTF-16 text holds
// a lone surrogate (it never becomes U+FFFD, so two different names never
// become one). *out is left alone then.
bool ToUtf16Exact(std::string_view text, std::u16string* out);
bool FromUtf16Exact(std::u16string_view text, std::string* out);

// The system code page's bytes of UTF-8 text and back, for the stored
// formats defined in them, refusing instead of replacing: false when the
// code page has no exact form of a character (Cyrillic in code page 1252:
// it never becomes "?" or a look-alike letter) or when the bytes are no
// text of it. *out is left alone then.
bool ToCodePageExact(std::string_view text, std::string* out);
bool FromCodePageExact(std::string_view bytes, std::string* out);
// Whether the system code page holds every character of the UTF-16 text.
bool CodePageHolds(std::u16string_view text);
// The system code page's number (65001 for UTF-8).
unsigned SystemCodePage();

// Case-insensitive comparison of names, folding
// every letter that has a simple case mapping (not only ASCII): the rule of
// the run-time library's _mbsicmp in a locale whose code page holds them.
// Answers <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// strtol(text, nullptr, 16) with the Windows run-time library's 32-bit long:
// leading blanks, a sign and "0x" accepted, stops at the first non-digit,
// no digits give 0, values beyond the 32-bit range give the nearest limit.
std::int32_t HexToLong(const char* text);

}  // namespace zx::platform
