#include "tools/regfile/reg_value_format.h"

#include "platform/strings.h"

namespace zx::regfile {
namespace {

// The editor breaks a byte list after the comma that reaches column 77, so
// that the next "xx,\" still fits in 80 columns; continuation lines begin
// with two blanks.
constexpr std::size_t kBreakAfterColumn = 76;

void AppendHexByte(std::u16string* out, BYTE byte) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  out->push_back(kDigits[byte >> 4]);
  out->push_back(kDigits[byte & 0x0F]);
}

std::u16string HexType(DWORD type) {
  if (type == REG_BINARY) return u"hex:";
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string digits;
  do {
    digits.insert(digits.begin(), kDigits[type & 0x0F]);
    type >>= 4;
  } while (type != 0);
  return u"hex(" + digits + u"):";
}

std::u16string HexLines(std::u16string line, DWORD type, const std::vector<BYTE>& bytes) {
  line += HexType(type);
  std::size_t column = line.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    AppendHexByte(&line, bytes[i]);
    column += 2;
    if (i + 1 == bytes.size()) break;
    line.push_back(u',');
    ++column;
    if (column > kBreakAfterColumn) {
      line += u"\\\r\n  ";
      column = 2;
    }
  }
  return line;
}

// Text data (UTF-8) as the UTF-16LE bytes the file holds.
std::vector<BYTE> Utf16Bytes(const std::vector<BYTE>& data) {
  const std::u16string units =
      platform::ToUtf16(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  std::vector<BYTE> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

}  // namespace

std::u16string QuoteText(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      default: out.push_back(c);
    }
  }
  out.push_back(u'"');
  return out;
}

std::u16string FormatValue(std::string_view name, DWORD type, const std::vector<BYTE>& data) {
  std::u16string line = name.empty() ? std::u16string(u"@") : QuoteText(platform::ToUtf16(name));
  line.push_back(u'=');
  if (type == REG_SZ) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // A NUL inside the text would cut it short in quotes: keep every byte.
    if (text.find('\0') == std::string_view::npos) return line + QuoteText(platform::ToUtf16(text));
  }
  if (type == REG_DWORD && data.size() == 4) {
    const DWORD number = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
    line += u"dword:";
    for (int shift = 28; shift >= 0; shift -= 4) {
      static constexpr char16_t kDigits[] = u"0123456789abcdef";
      line.push_back(kDigits[(number >> shift) & 0x0F]);
    }
    return line;
  }
  const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
  return HexLines(std::move(line), type, text ? Utf16Bytes(data) : data);
}

}  // namespace zx::regfile
