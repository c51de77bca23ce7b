// The numbers behind VariantChangeType on the POSIX build: a source value in
// one of a few shapes, and its conversion to each target type with the
// automation library's rules (ties to even, overflow, same-width integers
// reinterpreted, hexadecimal text taken as a bit pattern).
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"

namespace zx::platform {

struct VariantNumber {
  enum class Shape {
    kSigned,     // a signed integer type, or VT_EMPTY as 0
    kUnsigned,   // an unsigned integer type
    kBool,       // VT_BOOL: converted by wrapping, never overflowing
    kReal,       // VT_R4 or VT_R8
    kHexText,    // text "&H..." or "&O...": an unsigned bit pattern
    kDecimalText // other numeric text: digits times a power of ten
  };
  Shape shape = Shape::kSigned;
  int width = 0;  // bytes of the source integer type; 0 when not an integer type
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  bool single = false;     // kReal from VT_R4
  bool negative = false;   // kDecimalText
  std::string digits;      // kDecimalText, no leading zeros ("" is zero)
  std::int64_t exponent = 0;  // kDecimalText: value = digits * 10^exponent
};

// Reads numeric text as the automation library does (blanks around it, a
// sign, thousands separators, a decimal point, an exponent, "&H"/"&O").
// DISP_E_TYPEMISMATCH for text that is not a number, DISP_E_OVERFLOW for a
// hexadecimal or octal number beyond 64 bits.
HRESULT ParseNumberText(const OLECHAR* text, std::size_t length, VariantNumber* out);

// The integer of the given width (1, 2, 4, 8 bytes) and signedness, as bits.
HRESULT NumberToInteger(const VariantNumber& n, int width, bool isSigned, std::uint64_t* bits);
HRESULT NumberToReal(const VariantNumber& n, bool single, double* out);
bool NumberIsZero(const VariantNumber& n);

// The text of a number as VariantChangeType writes it into a BSTR.
std::u16string NumberToText(const VariantNumber& n);

}  // namespace zx::platform
