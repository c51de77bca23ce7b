// The text of a registry file: decoding the file's bytes into UTF-16 and the
// conversion of its names and strings into the component's UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/regfile/reg_error.h"

namespace zx::regfile {

enum class TextEncoding {
  kUtf16,           // UTF-16LE with a byte-order mark, as the editor writes
  kUtf8,            // UTF-8, with a byte-order mark or valid UTF-8 without one
  kSystemCodePage,  // anything else: the ANSI code page's bytes
};

struct DecodedText {
  std::u16string text;
  TextEncoding encoding = TextEncoding::kUtf16;
  // The file began with a byte-order mark, which settles its encoding; text
  // without one may be the system code page's even when it reads as UTF-8.
  bool byteOrderMark = true;
};

// Reads a file's bytes: UTF-16LE after FF FE, UTF-8 after EF BB BF, and
// without a mark UTF-8 when the bytes are valid UTF-8, else the system code
// page. A big-endian mark, an odd UTF-16 byte count or text that the chosen
// encoding cannot decode is an error naming its line.
bool DecodeRegFile(std::string_view bytes, DecodedText* decoded, RegError* error);

// The bytes of a file written the way the editor writes: FF FE, then the
// text in UTF-16LE.
std::string EncodeUtf16File(std::u16string_view text);

// The text as UTF-8, or nothing when it is no UTF-16 (a lone surrogate,
// which the conversion would otherwise replace).
std::optional<std::string> ToSystemText(std::u16string_view text);

// Offset of the first byte that does not belong to a valid UTF-8 sequence
// (overlong forms and surrogates are invalid), or npos.
std::size_t FirstInvalidUtf8(std::string_view bytes);

}  // namespace zx::regfile
