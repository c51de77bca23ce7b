/*
 * Copies, checks and orders element names given as zero-terminated UTF-16 text.
 */
#include "platform/compound/names.h"

#include "platform/compound/format.h"
#include "platform/unicode.h"

namespace zx::compound {

// Returns at most 32 units, one more than a name may have, so that a caller can still tell a name
// that is too long. Null gives an empty string.
std::u16string NameOf(const OLECHAR* name) {
  std::u16string text;
  if (!name) return text;
  // Longer names are refused anyway; stop reading early.
  for (std::size_t i = 0; name[i] && i <= kMaxNameLength; ++i) text.push_back(static_cast<char16_t>(name[i]));
  return text;
}

HRESULT CheckName(const OLECHAR* name) {
  if (!name || !name[0]) return STG_E_INVALIDNAME;
  std::size_t length = 0;
  for (; name[length]; ++length) {
    if (length >= kMaxNameLength) return STG_E_INVALIDNAME;
    const char16_t c = static_cast<char16_t>(name[length]);
    if (c == u'\\' || c == u'/' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
  }
  return S_OK;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  // Length decides before any letter does, so "Z" comes before "AA".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = platform::unicode::ToUpper(a[i]);
    const char16_t y = platform::unicode::ToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace zx::compound
