#include "tools/regfile/reg_text.h"

#include "platform/strings.h"
#include "platform/unicode.h"

namespace zx::regfile {
namespace {

// The line (from 1) that holds a byte offset, counting CRLF, LF and CR as
// line ends the way the parser splits lines.
int LineOfOffset(std::string_view bytes, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n') ++line;
    if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) ++line;
  }
  return line;
}

int LineCount(std::u16string_view text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') ++line;
    if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ++line;
  }
  return line;
}

bool Fail(RegError* error, int line, std::string message) {
  error->line = line;
  error->message = std::move(message);
  return false;
}

// Expects the mark to be cut off already. Checking comes first, so the conversion sees valid UTF-8
// only.
bool DecodeUtf8(std::string_view bytes, bool byteOrderMark, DecodedText* decoded, RegError* error) {
  const std::size_t bad = FirstInvalidUtf8(bytes);
  if (bad != std::string_view::npos)
    return Fail(error, LineOfOffset(bytes, bad), "the file begins as UTF-8 but this line is not valid UTF-8");
  decoded->text = platform::unicode::Utf8ToUtf16(bytes);
  decoded->encoding = TextEncoding::kUtf8;
  decoded->byteOrderMark = byteOrderMark;
  return true;
}

}  // namespace

std::size_t FirstInvalidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, least = 0x10000;
    } else {
      // A continuation byte or F8 and above cannot start a sequence.
      return i;
    }
    if (i + length > bytes.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      value = (value << 6) | (next & 0x3F);
    }
    // `least` catches overlong forms: C0 AF gives 0x2F, below 0x80. ED A0 80 gives 0xD800, a
    // surrogate.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return i;
    i += length;
  }
  return std::string_view::npos;
}

bool DecodeRegFile(std::string_view bytes, DecodedText* decoded, RegError* error) {
  decoded->text.clear();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
    return Fail(error, 1, "UTF-16 big-endian text is not read; save the file as UTF-16LE, UTF-8 or ANSI");
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const std::string_view body = bytes.substr(2);
    std::u16string text;
    text.reserve(body.size() / 2);
    for (std::size_t i = 0; i + 1 < body.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                           (static_cast<unsigned char>(body[i + 1]) << 8)));
    if (body.size() % 2 != 0) return Fail(error, LineCount(text), "the UTF-16 text ends in half a character");
    decoded->text = std::move(text);
    decoded->encoding = TextEncoding::kUtf16;
    decoded->byteOrderMark = true;
    return true;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return DecodeUtf8(bytes.substr(3), true, decoded, error);
  if (FirstInvalidUtf8(bytes) == std::string_view::npos) return DecodeUtf8(bytes, false, decoded, error);

  // Not UTF-8: the system code page, which must give the same bytes back (on
  // a UTF-8 system it cannot, and the file is refused).
  std::string utf8;
  if (!platform::FromCodePageExact(bytes, &utf8)) {
    const std::size_t bad = FirstInvalidUtf8(bytes);
    return Fail(error, LineOfOffset(bytes, bad), "the text is neither UTF-8 nor in the system code page");
  }
  decoded->text = platform::unicode::Utf8ToUtf16(utf8);
  decoded->encoding = TextEncoding::kSystemCodePage;
  decoded->byteOrderMark = false;
  return true;
}

std::string EncodeUtf16File(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(2 + text.size() * 2);
  bytes += "\xFF\xFE";
  // Each unit goes out low byte first, 0x20AC as AC 20; surrogate pairs need no special care.
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::optional<std::string> ToSystemText(std::u16string_view text) {
  std::string converted;
  if (!platform::FromUtf16Exact(text, &converted)) return std::nullopt;
  return converted;
}

}  // namespace zx::regfile
