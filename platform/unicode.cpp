/*
 * Converts text between UTF-8 and UTF-16 and maps the case of single UTF-16 units. Both
 * conversions go one code point at a time: Utf8ToUtf16 reads with DecodeUtf8 and writes with
 * AppendUtf16, while Utf16ToUtf8 joins surrogate pairs itself and writes with AppendUtf8.
 * Malformed input gives U+FFFD and the loop goes on, so neither conversion reports failure. The
 * case functions answer ASCII directly and look up the rest in tables built on first use.
 */
#include "platform/unicode.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zx::platform::unicode {
namespace {

struct CaseMapping {
  std::uint16_t from;
  std::uint16_t to;
};

#include "platform/unicode_case_tables.inc"

using CaseTable = std::array<char16_t, 0x10000>;

// The identity pass must come first: it makes a unit without a mapping return itself, and the
// listed pairs then overwrite their own entries. A table takes 128 KB (65,536 units of two bytes),
// hence the heap.
template <std::size_t N>
std::unique_ptr<CaseTable> BuildTable(const CaseMapping (&mappings)[N]) {
  auto table = std::make_unique<CaseTable>();
  for (std::size_t c = 0; c < table->size(); ++c) (*table)[c] = static_cast<char16_t>(c);
  for (const CaseMapping& m : mappings) (*table)[m.from] = static_cast<char16_t>(m.to);
  return table;
}

const CaseTable& LowerTable() {
  static const std::unique_ptr<CaseTable> table = BuildTable(kLowerMappings);
  return *table;
}

const CaseTable& UpperTable() {
  static const std::unique_ptr<CaseTable> table = BuildTable(kUpperMappings);
  return *table;
}

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600: the upper ten bits (0x3D) give 0xD83D, the lower ten (0x200) give
    // 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char16_t ToLower(char16_t c) {
  // ASCII is settled before the table is touched, so plain names do not cause it to be built.
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  return LowerTable()[c];
}

char16_t ToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return UpperTable()[c];
}

// The caller must keep at below text.size(), as the lead byte is read unchecked. *point is written
// only on success.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t c = 0;
  // The smallest code point that needs this length. It refuses overlong forms: C0 80 decodes to 0,
  // which is below 0x80.
  char32_t minimum = 0;
  if (lead < 0x80) {
    length = 1, c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(at + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *point = c;
  return length;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: no sequence gives more units than it has bytes (four bytes give
  // two units, a bad byte gives one).
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t point = 0;
    const std::size_t length = DecodeUtf8(text, at, &point);
    if (length == 0) {
      // Only one byte is given up at a time: E2 82 41 becomes U+FFFD, U+FFFD, "A", so the letter
      // after a broken sequence survives.
      out.push_back(static_cast<char16_t>(kReplacement));
      ++at;  // resynchronise at the next byte
      continue;
    }
    AppendUtf16(out, point);
    at += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The length check comes before text[i + 1] is read. A high surrogate at the end, or one
    // without a low surrogate after it, falls to the next branch and becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace zx::platform::unicode
