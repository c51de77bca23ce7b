// Unicode helpers shared by the registry store, the name comparison and the
// compound-file engine: UTF-8/UTF-16 conversion and simple case mappings.
#pragma once

#include <cstddef>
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

// The length of the well-formed UTF-8 sequence at text[at] and its code
// point, or 0 when the bytes there are not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* point);

// Hands each UTF-16 unit of UTF-8 text to unit, without building a string.
// A byte that does not begin a well-formed sequence becomes the lone surrogate
// U+DC00 plus the byte, which no well-formed text yields, so two different
// byte strings never give the same units (names that merely fail to decode
// must not compare equal).
template <class Unit>
void ForEachUtf16UnitLossless(std::string_view text, Unit unit) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      unit(static_cast<char16_t>(lead));
      ++at;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = DecodeUtf8(text, at, &point);
    if (length == 0) {
      unit(static_cast<char16_t>(0xDC00 + lead));
      ++at;
    } else if (point < 0x10000) {
      unit(static_cast<char16_t>(point));
      at += length;
    } else {
      point -= 0x10000;
      unit(static_cast<char16_t>(0xD800 + (point >> 10)));
      unit(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
      at += length;
    }
  }
}

inline std::u16string Utf8ToUtf16Lossless(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  ForEachUtf16UnitLossless(text, [&](char16_t unit) { out.push_back(unit); });
  return out;
}

}  // namespace zx::platform::unicode
