// The system code page of the Linux build is UTF-8: the stored formats hold
// the component's own text, which must be well-formed.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::platform {
namespace {

bool WellFormed(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = unicode::DecodeUtf8(text, at, &point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

bool ToCodePageExact(std::string_view text, std::string* out) {
  if (!WellFormed(text)) return false;
  out->assign(text);
  return true;
}

bool FromCodePageExact(std::string_view bytes, std::string* out) { return ToCodePageExact(bytes, out); }

bool CodePageHolds(std::u16string_view text) {
  std::string narrow;
  return FromUtf16Exact(text, &narrow);
}

unsigned SystemCodePage() { return 65001; }

}  // namespace zx::platform
