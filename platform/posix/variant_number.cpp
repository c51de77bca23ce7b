/*
 * Parses number text and converts VariantNumber values to integers, floating-point values, text or
 * a zero test. The shape decides which fields count: i for signed and boolean, u for unsigned and
 * hexadecimal text, d for real, and digits, exponent and sign for decimal text. Decimal text is
 * kept as digits rather than turned into a double at once, so a 64-bit integer written as text
 * loses nothing and is rounded once, for its final type. The functions returning a status write
 * their output only on success.
 */
#include "platform/posix/variant_number.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace zx::platform {
namespace {

using Wide = __int128;

// Besides the ASCII blanks from tab to carriage return, the no-break space and the ideographic
// space count.
bool IsBlank(OLECHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x00A0 || c == 0x3000; }
bool IsDigit(OLECHAR c) { return c >= u'0' && c <= u'9'; }

// Gives -1 for a character that is no digit in the base: '8' has value 8, which is not below 8, so
// octal refuses it.
int DigitValue(OLECHAR c, int base) {
  int value = -1;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  else if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value < base ? value : -1;
}

// Rounds to the nearest integer, ties to the even neighbour.
double RoundHalfEven(double x) {
  // floor keeps the fraction between 0 and 1 for negative numbers too: -2.5 gives down -3 and
  // fraction 0.5. As -3 is odd the result is -2, the even neighbour.
  const double down = std::floor(x);
  const double fraction = x - down;
  if (fraction > 0.5) return down + 1;
  if (fraction < 0.5) return down;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

// The integer nearest to digits * 10^exponent, ties to even, or false when
// its magnitude is beyond any 64-bit integer.
bool DecimalToWide(const VariantNumber& n, Wide* out) {
  const std::int64_t count = static_cast<std::int64_t>(n.digits.size());
  // The number of digits before the decimal point. "12.5" is held as "125" with exponent -1, which
  // gives 2; "0.05" is "5" with exponent -2, which gives -1.
  const std::int64_t integerDigits = count == 0 ? 0 : count + n.exponent;
  // The largest unsigned 64-bit integer has 20 digits, and digits has no leading zeros, so a
  // longer number cannot fit. The limit also keeps the loop below short for a huge exponent and
  // the product within 128 bits.
  if (integerDigits > 20) return false;
  // Positions past the stored digits read as 0, which supplies the zeros of a positive exponent:
  // "5e3" becomes 5000.
  auto digit = [&](std::int64_t k) { return k < count ? n.digits[static_cast<std::size_t>(k)] - '0' : 0; };
  Wide magnitude = 0;
  for (std::int64_t k = 0; k < integerDigits; ++k) magnitude = magnitude * 10 + digit(k);
  // Below 0.1 (integerDigits < 0) the value always rounds down to 0.
  if (integerDigits >= 0 && integerDigits < count) {
    const int head = digit(integerDigits);
    bool restNonZero = false;
    for (std::int64_t k = integerDigits + 1; k < count; ++k) restNonZero = restNonZero || digit(k) != 0;
    // The first dropped digit decides, and on an exact half the parity does: "2.5" gives 2, "3.5"
    // gives 4, and "2.51" gives 3 because a non-zero digit follows the 5.
    if (head > 5 || (head == 5 && (restNonZero || magnitude % 2 == 1))) ++magnitude;
  }
  *out = n.negative ? -magnitude : magnitude;
  return true;
}

// Worked out in 128 bits, because the bound 2^64 of an unsigned 8-byte integer does not fit in 64.
bool InRange(Wide value, int width, bool isSigned) {
  const int bits = width * 8;
  if (isSigned) return value >= -(Wide{1} << (bits - 1)) && value < (Wide{1} << (bits - 1));
  return value >= 0 && value < (Wide{1} << bits);
}

// Widens byte by byte, which is right for the ASCII that the number formatting here produces.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

HRESULT ParseNumberText(const OLECHAR* text, std::size_t length, VariantNumber* out) {
  std::size_t i = 0;
  // Reads as 0 beyond the text, so the look-ahead for a sign or a prefix needs no bounds check of
  // its own.
  auto at = [&](std::size_t k) -> OLECHAR { return k < length ? text[k] : OLECHAR{0}; };
  while (i < length && IsBlank(text[i])) ++i;
  std::size_t end = length;
  while (end > i && IsBlank(text[end - 1])) --end;
  if (i == end) return DISP_E_TYPEMISMATCH;

  if (at(i) == u'&' && i + 1 < end) {
    const OLECHAR radix = at(i + 1);
    // Another letter after & leaves base 0 and falls through to the decimal part, which finds no
    // digit and refuses the text.
    const int base = (radix == u'H' || radix == u'h') ? 16 : (radix == u'O' || radix == u'o') ? 8 : 0;
    if (base) {
      std::uint64_t value = 0;
      bool overflow = false;
      std::size_t k = i + 2;
      if (k == end) return DISP_E_TYPEMISMATCH;
      for (; k < end; ++k) {
        const int digit = DigitValue(text[k], base);
        if (digit < 0) return DISP_E_TYPEMISMATCH;
        // Tests before multiplying, as the product would wrap. The overflow is just noted, so a
        // wrong character further on still gives a type mismatch rather than an overflow.
        if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
          overflow = true;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      }
      if (overflow) return DISP_E_OVERFLOW;
      *out = VariantNumber{};
      out->shape = VariantNumber::Shape::kHexText;
      out->u = value;
      return S_OK;
    }
  }

  VariantNumber n;
  n.shape = VariantNumber::Shape::kDecimalText;
  // Digits must follow the sign directly; "- 5" stops at the blank and is refused for having no
  // digit.
  if (at(i) == u'+' || at(i) == u'-') n.negative = text[i++] == u'-';
  bool anyDigit = false;
  bool point = false;
  for (; i < end; ++i) {
    const OLECHAR c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      // Leading zeros are dropped, so zero has no digits at all; DecimalToWide and NumberIsZero
      // rely on that.
      if (!(n.digits.empty() && c == u'0')) n.digits.push_back(static_cast<char>(c));
      // Counts dropped zeros as well: in "0.05" both decimals lower the exponent, giving "5" with
      // exponent -2.
      if (point) --n.exponent;
    } else if (c == u',' && anyDigit) {
      // a thousands separator
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return DISP_E_TYPEMISMATCH;
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (at(i) == u'+' || at(i) == u'-') negativeExponent = text[i++] == u'-';
    if (i >= end || !IsDigit(text[i])) return DISP_E_TYPEMISMATCH;
    std::int64_t e = 0;
    // Stops growing once it has reached 100000, so a long exponent cannot overflow; the remaining
    // digits are still consumed.
    for (; i < end && IsDigit(text[i]); ++i) e = e < 100000 ? e * 10 + (text[i] - u'0') : e;
    // Added to what the decimals left behind: "1.5e3" is "15" with -1 + 3 = 2, which is 1500.
    n.exponent += negativeExponent ? -e : e;
  }
  // Text left over, such as a second point or a unit, makes the whole text no number.
  if (i != end) return DISP_E_TYPEMISMATCH;
  if (n.digits.empty()) n.exponent = 0;
  *out = std::move(n);
  return S_OK;
}

HRESULT NumberToInteger(const VariantNumber& n, int width, bool isSigned, std::uint64_t* bits) {
  using Shape = VariantNumber::Shape;
  Wide value = 0;
  switch (n.shape) {
    case Shape::kSigned:
      // Equal widths keep the bit pattern without a range check: a 4-byte -1 becomes 0xFFFFFFFF as
      // unsigned. A 2-byte -1 going to 4 unsigned bytes takes the check below and overflows.
      if (n.width == width) return *bits = static_cast<std::uint64_t>(n.i), S_OK;
      value = n.i;
      break;
    case Shape::kUnsigned:
      if (n.width == width) return *bits = n.u, S_OK;
      value = n.u;
      break;
    case Shape::kBool:
      return *bits = static_cast<std::uint64_t>(n.i), S_OK;
    case Shape::kHexText:
      // A bit pattern: "&HFFFF" is -1 as a 16-bit integer and 65535 as a wider one.
      if (isSigned && InRange(n.u, width, false)) return *bits = n.u, S_OK;
      // For an unsigned target, or a pattern too wide for a signed one: "&H1FFFF" is 131071 and
      // overflows 16 bits.
      value = n.u;
      break;
    case Shape::kReal: {
      if (std::isnan(n.d)) return DISP_E_OVERFLOW;
      const double rounded = RoundHalfEven(n.d);
      const int b = width * 8;
      const double low = isSigned ? -std::ldexp(1.0, b - 1) : 0.0;
      // The upper limit is exclusive because 2^63 and 2^64 are exact as doubles while the largest
      // integers below them are not. The test follows the rounding: 255.5 rounds to 256 and
      // overflows an unsigned byte.
      const double high = isSigned ? std::ldexp(1.0, b - 1) : std::ldexp(1.0, b);
      if (!(rounded >= low && rounded < high)) return DISP_E_OVERFLOW;
      // A negative value has to pass through a signed integer, since converting a negative double
      // straight to an unsigned one is undefined.
      if (isSigned) return *bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded)), S_OK;
      return *bits = static_cast<std::uint64_t>(rounded), S_OK;
    }
    case Shape::kDecimalText:
      if (!DecimalToWide(n, &value)) return DISP_E_OVERFLOW;
      break;
  }
  if (!InRange(value, width, isSigned)) return DISP_E_OVERFLOW;
  *bits = static_cast<std::uint64_t>(value);
  return S_OK;
}

HRESULT NumberToReal(const VariantNumber& n, bool single, double* out) {
  using Shape = VariantNumber::Shape;
  double value = 0;
  switch (n.shape) {
    case Shape::kSigned:
    case Shape::kBool:
      value = static_cast<double>(n.i);
      break;
    case Shape::kUnsigned:
    case Shape::kHexText:
      value = static_cast<double>(n.u);
      break;
    case Shape::kReal:
      value = n.d;
      break;
    case Shape::kDecimalText: {
      if (n.digits.empty()) {
        value = n.negative ? -0.0 : 0.0;
        break;
      }
      // "12.5" becomes "125e-1". from_chars ignores the host's locale, and the sign is applied
      // afterwards.
      const std::string text = n.digits + "e" + std::to_string(n.exponent);
      const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
      if (result.ec == std::errc::result_out_of_range) {
        if (n.exponent > 0) return DISP_E_OVERFLOW;
        value = 0;
      } else if (result.ec != std::errc()) {
        return DISP_E_TYPEMISMATCH;
      }
      if (n.negative) value = -value;
      break;
    }
  }
  // A finite value beyond the range of float is an overflow, 1e39 for example, while infinity
  // passes through. The check precedes the cast below, whose result would otherwise be undefined.
  if (single && std::isfinite(value) && std::fabs(value) > FLT_MAX) return DISP_E_OVERFLOW;
  *out = single ? static_cast<double>(static_cast<float>(value)) : value;
  return S_OK;
}

bool NumberIsZero(const VariantNumber& n) {
  using Shape = VariantNumber::Shape;
  switch (n.shape) {
    case Shape::kSigned:
    case Shape::kBool:
      return n.i == 0;
    case Shape::kUnsigned:
    case Shape::kHexText:
      return n.u == 0;
    case Shape::kReal:
      return n.d == 0;
    case Shape::kDecimalText:
      // Holds for "0.00" and "-0" alike, since the parser stores no digits for them.
      return n.digits.empty();
  }
  return true;
}

std::u16string NumberToText(const VariantNumber& n) {
  using Shape = VariantNumber::Shape;
  switch (n.shape) {
    case Shape::kSigned:
    case Shape::kBool:
      return Ascii(std::to_string(n.i));
    case Shape::kUnsigned:
    case Shape::kHexText:
      return Ascii(std::to_string(n.u));
    case Shape::kReal: {
      // Fifteen significant digits for doubles and seven for singles, with
      // an exponent where the digits do not suffice, as the library writes them.
      char buffer[64];
      // Negative zero is replaced by 0.0, or it would be written as "-0". 0.1 + 0.2 gives "0.3",
      // and 1e15 gives "1E+15" because its 16 digits exceed the fifteen.
      std::snprintf(buffer, sizeof buffer, n.single ? "%.7G" : "%.15G", n.d == 0 ? 0.0 : n.d);
      std::string text = buffer;
      for (char& c : text)
        if (c == ',') c = '.';  // a host's numeric locale does not reach the text
      return Ascii(text);
    }
    // Not reached from ToText: Coerce copies a text source to a text target before a number is
    // made of it.
    case Shape::kDecimalText:
      break;
  }
  return {};
}

}  // namespace zx::platform
