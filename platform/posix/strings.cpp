// The system code page of the Linux build is UTF-8.
#include <string>
#include <string_view>

#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::platform {

std::u16string ToUtf16(std::string_view text) { return unicode::Utf8ToUtf16(text); }

std::string FromUtf16(std::u16string_view text) { return unicode::Utf16ToUtf8(text); }

// Different undecodable names must never compare equal.
std::u16string ComparisonUnits(std::string_view text) { return unicode::Utf8ToUtf16Lossless(text); }

}  // namespace zx::platform
