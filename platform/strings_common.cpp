// The parts of the string helpers that are the same on both builds: UTF-8
// and UTF-16, BSTR conversion, the case-insensitive name order and the
// 32-bit hexadecimal reading of the run-time library.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::platform {

namespace {

// The code units of a name for comparing: one unit per character, and
// different strings never give the same units (unlike ToUtf16, which turns
// every undecodable byte into U+FFFD).
std::u16string ComparisonUnits(std::string_view text) { return unicode::Utf8ToUtf16Lossless(text); }

}  // namespace

std::u16string ToUtf16(std::string_view text) { return unicode::Utf8ToUtf16(text); }

std::string FromUtf16(std::u16string_view text) { return unicode::Utf16ToUtf8(text); }

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "BSTR holds UTF-16 code units");

std::string FromBstr(BSTR text) {
  if (!text) return {};
  return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text)));
}

BSTR ToBstr(std::string_view text) {
  const std::u16string wide = ToUtf16(text);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
}

// A conversion is exact when it comes back to where it started: the
// replacement character never does.
bool ToUtf16Exact(std::string_view text, std::u16string* out) {
  std::u16string wide = ToUtf16(text);
  if (FromUtf16(wide) != text) return false;
  *out = std::move(wide);
  return true;
}

bool FromUtf16Exact(std::u16string_view text, std::string* out) {
  std::string narrow = FromUtf16(text);
  if (ToUtf16(narrow) != text) return false;
  *out = std::move(narrow);
  return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::u16string left = ComparisonUnits(a);
  const std::u16string right = ComparisonUnits(b);
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  for (std::size_t i = 0; i < common; ++i) {
    const int l = unicode::ToLower(left[i]);
    const int r = unicode::ToLower(right[i]);
    if (l != r) return l - r;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t HexToLong(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // The Windows run-time library reads "0x" without digits as no number at
    // all, so the result is 0 either way.
    if (HexDigit(p[2]) < 0) return 0;
    p += 2;
  }
  // The magnitude saturates just above the largest one that fits, so a long
  // run of digits cannot wrap round.
  constexpr std::uint64_t kBeyond = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (int digit; (digit = HexDigit(*p)) >= 0; ++p) {
    magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
    if (magnitude > kBeyond) magnitude = kBeyond;
  }
  if (negative) {
    if (magnitude >= std::uint64_t{1} << 31) return INT32_MIN;
    return -static_cast<std::int32_t>(magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(INT32_MAX)) return INT32_MAX;
  return static_cast<std::int32_t>(magnitude);
}

}  // namespace zx::platform
