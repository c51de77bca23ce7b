/*
 * Turns system code page text into UTF-8 by way of UTF-16.
 */
#include "platform/console.h"

#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::platform {

std::string ToUtf8(std::string_view systemText) { return unicode::Utf16ToUtf8(ToUtf16(systemText)); }

}  // namespace zx::platform
