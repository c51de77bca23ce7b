// One registry value written as the platform's editor writes it in the
// version 5.00 format: REG_SZ as "text", a four-byte REG_DWORD as
// dword:xxxxxxxx, everything else as hex: (REG_BINARY) or hex(N): bytes,
// wrapped with ",\" so that no line passes 80 columns where it can be helped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"

namespace zx::regfile {

// The value's lines, joined by CRLF, without a final line end. The name and
// data are as the ANSI registry calls give them: text in the system code
// page, written as UTF-16 for the string types.
std::u16string FormatValue(std::string_view name, DWORD type, const std::vector<BYTE>& data);

// `"` + text with \\, \", \n and \r escaped + `"`.
std::u16string QuoteText(std::u16string_view text);

}  // namespace zx::regfile
