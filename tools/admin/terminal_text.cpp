/*
 * Turns system text into UTF-8 for printing and, when standard output is a terminal, passes it
 * through a byte-by-byte escaper.
 */
#include "tools/admin/terminal_text.h"

#include <cstdio>

#include "platform/console.h"

namespace zx::tool {

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
    char escape[8];
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else if (c1) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(utf8[++i]));
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Shown(std::string_view systemText) {
  // Asked on the first call only; later calls reuse the answer.
  static const bool terminal = platform::StandardOutputIsTerminal();
  const std::string utf8 = platform::ToUtf8(systemText);
  return terminal ? EscapeControls(utf8) : utf8;
}

}  // namespace zx::tool
