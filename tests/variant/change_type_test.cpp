// VariantChangeType in the cases the selectors and the component meet, with
// the results the platform's automation library gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/com.h"
#include "platform/variant.h"
#include "tests/variant/variant_test_support.h"

namespace zx::test {
namespace {

// The helpers down to NullBstr each build a source of one exact type. The type matters as much as
// the value: 40000 held as UI2 converts to I2 by its bits, while the same 40000 held as I4
// overflows.
Variant R8(double x) { return Variant::R8(x); }
// The argument is already rounded to single precision here, so 0.1f is not the double 0.1. The row
// that prints it still expects 0.1 and not the longer digits that widening to a double would show.
Variant R4(float x) { return Make(VT_R4, [&](VARIANT& v) { v.fltVal = x; }); }
// Takes an int so that rows can write -1 plainly. The cast keeps eight bits, so only values from
// -128 to 127 arrive unchanged.
Variant I1(int x) { return Make(VT_I1, [&](VARIANT& v) { v.cVal = static_cast<CHAR>(x); }); }
Variant UI1(unsigned x) { return Make(VT_UI1, [&](VARIANT& v) { v.bVal = static_cast<BYTE>(x); }); }
Variant I2(int x) { return Variant::I2(static_cast<SHORT>(x)); }
// Unsigned, so that rows can hold values above 32767 such as 40000, which the same sixteen bits
// show as a negative number when read as I2.
Variant UI2(unsigned x) { return Make(VT_UI2, [&](VARIANT& v) { v.uiVal = static_cast<USHORT>(x); }); }
Variant I4(std::int32_t x) { return Variant::I4(x); }
Variant UI4(std::uint32_t x) { return Make(VT_UI4, [&](VARIANT& v) { v.ulVal = x; }); }
// VT_INT is a tag of its own although it is as wide as VT_I4. A conversion that knew only the
// VT_I4 tag would fail the rows built with this helper and with UInt.
Variant Int(int x) { return Make(VT_INT, [&](VARIANT& v) { v.intVal = x; }); }
Variant UInt(unsigned x) { return Make(VT_UINT, [&](VARIANT& v) { v.uintVal = x; }); }
Variant I8(std::int64_t x) { return Make(VT_I8, [&](VARIANT& v) { v.llVal = x; }); }
Variant UI8(std::uint64_t x) { return Make(VT_UI8, [&](VARIANT& v) { v.ullVal = x; }); }
// VARIANT_TRUE is -1, all sixteen bits set, and not 1. That is why true becomes -1 as I4 or text,
// and 255 as UI1.
Variant Bool(bool x) { return Make(VT_BOOL, [&](VARIANT& v) { v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; }); }
Variant Empty() { return Variant(); }
// VT_NULL has a tag and no value, so the setter has nothing to store.
Variant Null() { return Make(VT_NULL, [](VARIANT&) {}); }
Variant Error(SCODE code) { return Make(VT_ERROR, [&](VARIANT& v) { v.scode = code; }); }
// A BSTR with a null pointer, unlike Text with an empty literal, which allocates a string of
// length zero. Both are refused as numbers; converted to BSTR, the null one must come out as an
// allocated empty string, "BSTR " and not "BSTR (null)".
Variant NullBstr() { return Variant::AdoptBstr(nullptr); }

// One conversion into a fresh destination: what goes in, the type asked for, and both the status
// and the destination that must come out.
struct ChangeCase {
  const char* label;
  // A function and not a finished Variant, so the static table owns no strings and each source is
  // built only when its row runs.
  std::function<Variant()> source;
  VARTYPE to;
  // The exact code is compared, not just success or failure, so that an overflow, a pair of types
  // that do not convert and an unknown type number stay apart.
  HRESULT status;
  const char* result;  // the destination afterwards; it starts VT_EMPTY
  // Stands last and has a default so that rows can leave it out; the only row that sets it asks
  // for "True" in place of "-1".
  USHORT flags = 0;
};

// Floating values are rounded first and checked for range afterwards: 2147483647.5 ties to the
// even 2147483648 and overflows, while -2147483648.5 ties to -2147483648 and fits. Between
// integers of one width the bits stay: UI2 40000 becomes 40000 - 65536 = -25536 as I2. Hexadecimal
// text follows the width of the target: &HFFFF fills all sixteen bits of I2 and gives -1, but is
// 65535 as I4 and overflows UI1. Decimal text has no such rule, so 2147483648 overflows I4.
// Failing rows expect the destination still EMPTY.
const ChangeCase kCases[] = {
    // Floating values round to the nearest integer, ties to even.
    {"R8 1.5", [] { return R8(1.5); }, VT_I4, S_OK, "I4 2"},
    {"R8 2.5", [] { return R8(2.5); }, VT_I4, S_OK, "I4 2"},
    {"R8 -1.5", [] { return R8(-1.5); }, VT_I4, S_OK, "I4 -2"},
    {"R8 -2.5", [] { return R8(-2.5); }, VT_I4, S_OK, "I4 -2"},
    {"R8 0.5", [] { return R8(0.5); }, VT_I4, S_OK, "I4 0"},
    {"R8 -0.5", [] { return R8(-0.5); }, VT_I4, S_OK, "I4 0"},
    {"R8 3.5", [] { return R8(3.5); }, VT_I4, S_OK, "I4 4"},
    {"R8 1.4999999999", [] { return R8(1.4999999999); }, VT_I4, S_OK, "I4 1"},
    {"R8 2147483647.4", [] { return R8(2147483647.4); }, VT_I4, S_OK, "I4 2147483647"},
    {"R8 2147483647.5", [] { return R8(2147483647.5); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"R8 -2147483648.5", [] { return R8(-2147483648.5); }, VT_I4, S_OK, "I4 -2147483648"},
    {"R8 -2147483648.6", [] { return R8(-2147483648.6); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"R8 3e10", [] { return R8(3e10); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"R8 -3e10", [] { return R8(-3e10); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"R8 2.5 to I2", [] { return R8(2.5); }, VT_I2, S_OK, "I2 2"},
    {"R8 2.5 to UI1", [] { return R8(2.5); }, VT_UI1, S_OK, "UI1 2"},
    {"R8 254.5 to UI1", [] { return R8(254.5); }, VT_UI1, S_OK, "UI1 254"},
    {"R8 255.5 to UI1", [] { return R8(255.5); }, VT_UI1, DISP_E_OVERFLOW, "EMPTY"},
    {"R8 -0.5 to UI4", [] { return R8(-0.5); }, VT_UI4, S_OK, "UI4 0"},
    {"R8 -0.6 to UI4", [] { return R8(-0.6); }, VT_UI4, DISP_E_OVERFLOW, "EMPTY"},
    {"R4 2.5 to I2", [] { return R4(2.5f); }, VT_I2, S_OK, "I2 2"},
    {"R8 1e300 to R4", [] { return R8(1e300); }, VT_R4, DISP_E_OVERFLOW, "EMPTY"},
    {"R8 1.8e19 to UI8", [] { return R8(1.8e19); }, VT_UI8, S_OK, "UI8 18000000000000000000"},
    // Integers of one width are reinterpreted; of different widths, checked.
    {"UI1 200 to I2", [] { return UI1(200); }, VT_I2, S_OK, "I2 200"},
    {"UI2 40000 to I2", [] { return UI2(40000); }, VT_I2, S_OK, "I2 -25536"},
    {"UI2 65535 to I2", [] { return UI2(65535); }, VT_I2, S_OK, "I2 -1"},
    {"I2 -1 to UI2", [] { return I2(-1); }, VT_UI2, S_OK, "UI2 65535"},
    {"UI4 3e9 to I4", [] { return UI4(3000000000u); }, VT_I4, S_OK, "I4 -1294967296"},
    {"I4 -1 to UI4", [] { return I4(-1); }, VT_UI4, S_OK, "UI4 4294967295"},
    {"UI1 200 to I1", [] { return UI1(200); }, VT_I1, S_OK, "I1 -56"},
    {"I1 -1 to UI1", [] { return I1(-1); }, VT_UI1, S_OK, "UI1 255"},
    {"UINT 3e9 to I4", [] { return UInt(3000000000u); }, VT_I4, S_OK, "I4 -1294967296"},
    {"INT -1 to UI4", [] { return Int(-1); }, VT_UI4, S_OK, "UI4 4294967295"},
    {"UI4 3e9 to INT", [] { return UI4(3000000000u); }, VT_INT, S_OK, "INT -1294967296"},
    {"I8 -1 to UI8", [] { return I8(-1); }, VT_UI8, S_OK, "UI8 18446744073709551615"},
    {"UI8 max to I8", [] { return UI8(UINT64_MAX); }, VT_I8, S_OK, "I8 -1"},
    {"I4 40000 to I2", [] { return I4(40000); }, VT_I2, DISP_E_OVERFLOW, "EMPTY"},
    {"I4 70000 to UI2", [] { return I4(70000); }, VT_UI2, DISP_E_OVERFLOW, "EMPTY"},
    {"I4 40000 to UI2", [] { return I4(40000); }, VT_UI2, S_OK, "UI2 40000"},
    {"UI4 40000 to I2", [] { return UI4(40000); }, VT_I2, DISP_E_OVERFLOW, "EMPTY"},
    {"I2 -1 to UI1", [] { return I2(-1); }, VT_UI1, DISP_E_OVERFLOW, "EMPTY"},
    {"I2 -1 to UI4", [] { return I2(-1); }, VT_UI4, DISP_E_OVERFLOW, "EMPTY"},
    {"I4 -1 to UI1", [] { return I4(-1); }, VT_UI1, DISP_E_OVERFLOW, "EMPTY"},
    {"I4 -1 to UI8", [] { return I4(-1); }, VT_UI8, DISP_E_OVERFLOW, "EMPTY"},
    {"UI4 3e9 to I8", [] { return UI4(3000000000u); }, VT_I8, S_OK, "I8 3000000000"},
    // Booleans.
    {"I4 5 to BOOL", [] { return I4(5); }, VT_BOOL, S_OK, "BOOL -1"},
    {"I4 0 to BOOL", [] { return I4(0); }, VT_BOOL, S_OK, "BOOL 0"},
    {"R8 0.4 to BOOL", [] { return R8(0.4); }, VT_BOOL, S_OK, "BOOL -1"},
    {"BOOL true to I4", [] { return Bool(true); }, VT_I4, S_OK, "I4 -1"},
    {"BOOL true to UI1", [] { return Bool(true); }, VT_UI1, S_OK, "UI1 255"},
    {"BOOL true to R8", [] { return Bool(true); }, VT_R8, S_OK, "R8 -1"},
    {"BOOL true to BSTR", [] { return Bool(true); }, VT_BSTR, S_OK, "BSTR -1"},
    {"BOOL true to BSTR, alpha", [] { return Bool(true); }, VT_BSTR, S_OK, "BSTR True", VARIANT_ALPHABOOL},
    {"BSTR True to BOOL", [] { return Text(OLESTR("True")); }, VT_BOOL, S_OK, "BOOL -1"},
    {"BSTR false to BOOL", [] { return Text(OLESTR("false")); }, VT_BOOL, S_OK, "BOOL 0"},
    {"BSTR 0 to BOOL", [] { return Text(OLESTR("0")); }, VT_BOOL, S_OK, "BOOL 0"},
    {"BSTR yes to BOOL", [] { return Text(OLESTR("yes")); }, VT_BOOL, DISP_E_TYPEMISMATCH, "EMPTY"},
    // Empty, null, error and the kinds that are not values.
    {"EMPTY to I4", [] { return Empty(); }, VT_I4, S_OK, "I4 0"},
    {"EMPTY to BSTR", [] { return Empty(); }, VT_BSTR, S_OK, "BSTR "},
    {"EMPTY to BOOL", [] { return Empty(); }, VT_BOOL, S_OK, "BOOL 0"},
    {"NULL to I4", [] { return Null(); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"NULL to BSTR", [] { return Null(); }, VT_BSTR, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"NULL to EMPTY", [] { return Null(); }, VT_EMPTY, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"I4 5 to EMPTY", [] { return I4(5); }, VT_EMPTY, S_OK, "EMPTY"},
    {"I4 5 to NULL", [] { return I4(5); }, VT_NULL, S_OK, "NULL"},
    {"ERROR to I4", [] { return Error(5); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"I4 to ERROR", [] { return I4(5); }, VT_ERROR, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"I4 to UNKNOWN", [] { return I4(5); }, VT_UNKNOWN, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"I4 to VARIANT", [] { return I4(5); }, VT_VARIANT, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"I4 to BYREF I4", [] { return I4(5); }, VT_BYREF | VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"I4 to vt 0x7FF", [] { return I4(5); }, 0x7FF, DISP_E_BADVARTYPE, "EMPTY"},
    {"I4 to vt 15", [] { return I4(5); }, 15, DISP_E_BADVARTYPE, "EMPTY"},
    {"I4 to VOID", [] { return I4(5); }, VT_VOID, DISP_E_BADVARTYPE, "EMPTY"},
    {"vt 0x7FF to I4", [] { return Make(0x7FF, [](VARIANT&) {}); }, VT_I4, DISP_E_BADVARTYPE, "EMPTY"},
    {"BYREF EMPTY to I4", [] { return Make(VT_BYREF, [](VARIANT&) {}); }, VT_I4, DISP_E_BADVARTYPE, "EMPTY"},
    // Text to numbers: blanks, signs, thousands separators, "&H" and "&O".
    {"BSTR 12", [] { return Text(OLESTR("12")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR ' 12 '", [] { return Text(OLESTR(" 12 ")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR tab 12 tab", [] { return Text(OLESTR("\t12\t")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR +12", [] { return Text(OLESTR("+12")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR -12", [] { return Text(OLESTR("-12")); }, VT_I4, S_OK, "I4 -12"},
    {"BSTR 12.5", [] { return Text(OLESTR("12.5")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR 13.5", [] { return Text(OLESTR("13.5")); }, VT_I4, S_OK, "I4 14"},
    {"BSTR 2.5000001", [] { return Text(OLESTR("2.5000001")); }, VT_I4, S_OK, "I4 3"},
    {"BSTR .5", [] { return Text(OLESTR(".5")); }, VT_I4, S_OK, "I4 0"},
    {"BSTR 12.", [] { return Text(OLESTR("12.")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR 1e3", [] { return Text(OLESTR("1e3")); }, VT_I4, S_OK, "I4 1000"},
    {"BSTR 1E-1", [] { return Text(OLESTR("1E-1")); }, VT_I4, S_OK, "I4 0"},
    {"BSTR 1,234", [] { return Text(OLESTR("1,234")); }, VT_I4, S_OK, "I4 1234"},
    {"BSTR 00012", [] { return Text(OLESTR("00012")); }, VT_I4, S_OK, "I4 12"},
    {"BSTR &H10", [] { return Text(OLESTR("&H10")); }, VT_I4, S_OK, "I4 16"},
    {"BSTR &h1F", [] { return Text(OLESTR("&h1F")); }, VT_I4, S_OK, "I4 31"},
    {"BSTR &O17", [] { return Text(OLESTR("&O17")); }, VT_I4, S_OK, "I4 15"},
    {"BSTR &HFFFF to I2", [] { return Text(OLESTR("&HFFFF")); }, VT_I2, S_OK, "I2 -1"},
    {"BSTR &HFFFF to I4", [] { return Text(OLESTR("&HFFFF")); }, VT_I4, S_OK, "I4 65535"},
    {"BSTR &HFFFFFFFF to I4", [] { return Text(OLESTR("&HFFFFFFFF")); }, VT_I4, S_OK, "I4 -1"},
    {"BSTR &HFFFFFFFF to UI4", [] { return Text(OLESTR("&HFFFFFFFF")); }, VT_UI4, S_OK, "UI4 4294967295"},
    {"BSTR &H1FFFFFFFF to I4", [] { return Text(OLESTR("&H1FFFFFFFF")); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"BSTR &H1FFFFFFFF to I8", [] { return Text(OLESTR("&H1FFFFFFFF")); }, VT_I8, S_OK, "I8 8589934591"},
    {"BSTR &HFFFF to UI1", [] { return Text(OLESTR("&HFFFF")); }, VT_UI1, DISP_E_OVERFLOW, "EMPTY"},
    {"BSTR &H", [] { return Text(OLESTR("&H")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR &Hg", [] { return Text(OLESTR("&Hg")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR 0x10", [] { return Text(OLESTR("0x10")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR abc", [] { return Text(OLESTR("abc")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR empty", [] { return Text(OLESTR("")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR null", [] { return NullBstr(); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR 12abc", [] { return Text(OLESTR("12abc")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR 1 2", [] { return Text(OLESTR("1 2")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR 1.2.3", [] { return Text(OLESTR("1.2.3")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR 1e", [] { return Text(OLESTR("1e")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR --1", [] { return Text(OLESTR("--1")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR ,5", [] { return Text(OLESTR(",5")); }, VT_I4, DISP_E_TYPEMISMATCH, "EMPTY"},
    {"BSTR 2147483648", [] { return Text(OLESTR("2147483648")); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"BSTR 1e10 to I4", [] { return Text(OLESTR("1e10")); }, VT_I4, DISP_E_OVERFLOW, "EMPTY"},
    {"BSTR 1e10 to I8", [] { return Text(OLESTR("1e10")); }, VT_I8, S_OK, "I8 10000000000"},
    {"BSTR I8 max", [] { return Text(OLESTR("9223372036854775807")); }, VT_I8, S_OK, "I8 9223372036854775807"},
    {"BSTR I8 max + 1", [] { return Text(OLESTR("9223372036854775808")); }, VT_I8, DISP_E_OVERFLOW, "EMPTY"},
    {"BSTR I8 max + 1 to UI8", [] { return Text(OLESTR("9223372036854775808")); }, VT_UI8, S_OK,
     "UI8 9223372036854775808"},
    {"BSTR I8 min", [] { return Text(OLESTR("-9223372036854775808")); }, VT_I8, S_OK, "I8 -9223372036854775808"},
    {"BSTR 30 digits to UI8", [] { return Text(OLESTR("123456789012345678901234567890")); }, VT_UI8,
     DISP_E_OVERFLOW, "EMPTY"},
    {"BSTR tiny to I4", [] { return Text(OLESTR("0.000000000000000000000000000005")); }, VT_I4, S_OK, "I4 0"},
    {"BSTR 1.5 to R8", [] { return Text(OLESTR("1.5")); }, VT_R8, S_OK, "R8 1.5"},
    {"BSTR 1e400 to R8", [] { return Text(OLESTR("1e400")); }, VT_R8, DISP_E_OVERFLOW, "EMPTY"},
    // Numbers to text.
    {"R8 1.5 to BSTR", [] { return R8(1.5); }, VT_BSTR, S_OK, "BSTR 1.5"},
    {"R8 0.1 to BSTR", [] { return R8(0.1); }, VT_BSTR, S_OK, "BSTR 0.1"},
    {"R8 1/3 to BSTR", [] { return R8(1.0 / 3); }, VT_BSTR, S_OK, "BSTR 0.333333333333333"},
    {"R8 1e20 to BSTR", [] { return R8(1e20); }, VT_BSTR, S_OK, "BSTR 1E+20"},
    {"R8 2.5e-10 to BSTR", [] { return R8(2.5e-10); }, VT_BSTR, S_OK, "BSTR 2.5E-10"},
    {"R8 -0 to BSTR", [] { return R8(-0.0); }, VT_BSTR, S_OK, "BSTR 0"},
    {"R8 12345.678 to BSTR", [] { return R8(12345.678); }, VT_BSTR, S_OK, "BSTR 12345.678"},
    {"R4 0.1 to BSTR", [] { return R4(0.1f); }, VT_BSTR, S_OK, "BSTR 0.1"},
    {"I4 -42 to BSTR", [] { return I4(-42); }, VT_BSTR, S_OK, "BSTR -42"},
    {"UI1 200 to BSTR", [] { return UI1(200); }, VT_BSTR, S_OK, "BSTR 200"},
    {"I8 min to BSTR", [] { return I8(INT64_MIN); }, VT_BSTR, S_OK, "BSTR -9223372036854775808"},
    {"BSTR null to BSTR", [] { return NullBstr(); }, VT_BSTR, S_OK, "BSTR "},
};

// Runs the rows independently. The checks are EXPECT and not ASSERT, so one failing row does not
// hide those after it.
TEST(VariantChangeType, GivesThePlatformsResults) {
  for (const ChangeCase& c : kCases) {
    // A failure in the loop would report the same source line for each row; the trace adds the
    // label that tells which one it was.
    SCOPED_TRACE(c.label);
    Variant source = c.source();
    // Made anew for each row, so that "EMPTY" after a failure means the call stored nothing, and
    // no result is left over from the row before.
    Variant dest;
    // The destination comes first and the source second; swapping them would still compile.
    EXPECT_EQ(VariantChangeType(dest.Get(), source.Get(), c.flags, c.to), c.status);
    // Checked after failures as well as successes, since a conversion that returns the right error
    // must also leave the destination alone.
    EXPECT_EQ(Describe(*dest), c.result);
  }
}

// Source and destination are the same VARIANT here, so the conversion has to finish reading the
// old value before it clears or overwrites it.
TEST(VariantChangeType, ConvertsInPlace) {
  Variant v = R8(1.5);
  EXPECT_EQ(VariantChangeType(v.Get(), v.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(*v), "I4 2");

  Variant text = Text(OLESTR("42"));  // the BSTR is freed by the conversion
  // The digits have to be read before the old string goes, because the string being parsed is also
  // the one being replaced.
  EXPECT_EQ(VariantChangeType(text.Get(), text.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(*text), "I4 42");

  // The opposite direction: a plain number gives way to a newly allocated string, which the same
  // VARIANT then owns.
  Variant number = I4(-7);
  EXPECT_EQ(VariantChangeType(number.Get(), number.Get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*number), "BSTR -7");
}

// The result must be known to be good before the destination is cleared. In the first two cases a
// conversion that cleared first would destroy its own source; in the third it would lose an
// unrelated string.
TEST(VariantChangeType, LeavesTheDestinationAsItWasOnFailure) {
  // 3e10 is far above 2147483647, the largest I4. The double has to survive as it was, tag and
  // value.
  Variant big = R8(3e10);
  EXPECT_EQ(VariantChangeType(big.Get(), big.Get(), 0, VT_I4), DISP_E_OVERFLOW);
  EXPECT_EQ(Describe(*big), "R8 30000000000");

  // The failure comes from parsing this time, so the string must not be freed before the parse has
  // succeeded.
  Variant word = Text(OLESTR("x"));
  EXPECT_EQ(VariantChangeType(word.Get(), word.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Describe(*word), "BSTR x");

  // The same rule with a separate source. It relies on the first check above: big still holds the
  // R8 3e10 because its own conversion failed without changing it.
  Variant dest = Text(OLESTR("keep"));
  EXPECT_EQ(VariantChangeType(dest.Get(), big.Get(), 0, VT_I4), DISP_E_OVERFLOW);
  EXPECT_EQ(Describe(*dest), "BSTR keep");
}

// Covers VT_BYREF sources: a pointer to a number, a null pointer, a pointer to a VARIANT, and how
// many such steps are followed.
TEST(VariantChangeType, ReadsThroughOneReference) {
  // byRef holds the address of this variable and not a copy, so the variable has to outlive the
  // VARIANTs that point to it.
  LONG value = 99;
  Variant byRef = Make(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &value; });
  // The first pair spells out its type so that the list can be deduced; the braced pairs after it
  // take the same type.
  for (const auto& [to, expected] : {std::pair<VARTYPE, const char*>{VT_I4, "I4 99"},
                                     {VT_I2, "I2 99"},
                                     {VT_BSTR, "BSTR 99"}}) {
    Variant dest;
    EXPECT_EQ(VariantChangeType(dest.Get(), byRef.Get(), 0, to), S_OK);
    EXPECT_EQ(Describe(*dest), expected);
  }
  // This destination is kept for the checks that follow. It stays EMPTY through the refused
  // conversions and is first filled by the BSTR one.
  Variant dest;
  // A reference is refused as a target even when it is the very type the source has: a conversion
  // yields values, not pointers to them.
  EXPECT_EQ(VariantChangeType(dest.Get(), byRef.Get(), 0, VT_BYREF | VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(dest.Get(), byRef.Get(), 0, VT_BYREF | VT_I2), DISP_E_TYPEMISMATCH);
  // Reading through the pointer must leave the variable behind it unchanged.
  EXPECT_EQ(value, 99);

  // The tag promises a LONG but the pointer is null. The conversion must see that before reading
  // through it and answer with a type mismatch.
  Variant nowhere = Make(VT_BYREF | VT_I4, [](VARIANT& v) { v.plVal = nullptr; });
  EXPECT_EQ(VariantChangeType(dest.Get(), nowhere.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);

  // A reference to a VARIANT is read through, and so is a reference inside it.
  Variant inner = I4(77);
  // pvarVal only borrows inner, which therefore has to live as long as toVariant is used. The
  // conversion goes from the reference to the I4 77 and from there to the text "77".
  Variant toVariant = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = inner.Get(); });
  EXPECT_EQ(VariantChangeType(dest.Get(), toVariant.Get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*dest), "BSTR 77");
  Variant innerByRef = Make(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &value; });
  // Two steps lead to the number: twice points to innerByRef, which points to value. The second
  // step is allowed because it ends at a LONG and not at another VARIANT.
  Variant twice = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = innerByRef.Get(); });
  EXPECT_EQ(VariantChangeType(dest.Get(), twice.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(*dest), "I4 99");

  // ... but not a reference to a VARIANT that is a reference to a VARIANT.
  Variant chained = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = toVariant.Get(); });
  // A fresh destination is needed, since dest still holds I4 99 from the conversion before and
  // could not show that nothing was stored.
  Variant untouched;
  // chained points to toVariant, which is itself a reference to a VARIANT. The limit has a status
  // of its own, E_INVALIDARG, and not the type mismatch that the null reference gives.
  EXPECT_EQ(VariantChangeType(untouched.Get(), chained.Get(), 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(Describe(*untouched), "EMPTY");
}

}  // namespace
}  // namespace zx::test
