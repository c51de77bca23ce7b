// The BSTR layout a client relies on: a 4-byte byte count just before the
// characters, a NUL character after them, and embedded NULs kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/com.h"

namespace zx::test {
namespace {

// Allocates strings with the SysAlloc functions and reads the raw memory around the characters, so
// that prefix, contents and terminator are checked separately from what SysStringLen (characters)
// and SysStringByteLen (bytes) report. LengthPrefix copies the four bytes before the pointer, so
// it must not be given a null BSTR; the tests assert a non-null result before calling it. The last
// test moves on to ownership, where a VARIANT frees the string.
std::uint32_t LengthPrefix(BSTR text) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
  return bytes;
}

TEST(BstrLayout, PrefixHoldsTheByteCountAndATerminatorFollows) {
  struct Case {
    const char* name;
    const OLECHAR* text;
    UINT length;
  };
  // Passed with length 5, so the inner NUL is counted and the last one is not: the prefix must
  // read 10.
  static const OLECHAR withNul[] = {OLESTR('a'), OLESTR('b'), 0, OLESTR('c'), OLESTR('d'), 0};
  static const OLECHAR cyrillic[] = {0x041C, 0x0435, 0x0434, 0};  // "Мед"
  const Case cases[] = {{"empty", OLESTR(""), 0}, {"ascii", OLESTR("abc"), 3}, {"embedded NUL", withNul, 5},
                        {"non-ASCII", cyrillic, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BSTR b = SysAllocStringLen(c.text, c.length);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LengthPrefix(b), c.length * 2);
    EXPECT_EQ(SysStringLen(b), c.length);
    EXPECT_EQ(SysStringByteLen(b), c.length * 2);
    EXPECT_EQ(std::memcmp(b, c.text, c.length * sizeof(OLECHAR)), 0);
    EXPECT_EQ(b[c.length], 0) << "a BSTR ends with a NUL character";
    SysFreeString(b);
  }
}

TEST(BstrLayout, SysAllocStringStopsAtTheFirstNul) {
  // The literal holds five characters before its own terminator, but only "ab" is copied: 2
  // characters, 4 bytes.
  BSTR b = SysAllocString(OLESTR("ab\0cd"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 2u);
  EXPECT_EQ(LengthPrefix(b), 4u);
  SysFreeString(b);
}

TEST(BstrLayout, OddByteLengthKeepsItsCount) {
  BSTR b = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(LengthPrefix(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 3u);
  // Three bytes hold one whole two-byte character, since 3 / 2 rounds down to 1.
  EXPECT_EQ(SysStringLen(b), 1u);
  const char* bytes = reinterpret_cast<const char*>(b);
  EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[4], 0) << "a whole NUL character follows the bytes";
  SysFreeString(b);
}

TEST(BstrLayout, NullBstrIsTheEmptyString) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);  // harmless
  BSTR empty = SysAllocString(OLESTR(""));
  ASSERT_NE(empty, nullptr) << "an empty BSTR is not a null one";
  EXPECT_EQ(LengthPrefix(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  SysFreeString(empty);
}

// A VARIANT that owns a BSTR frees it on VariantClear and deep-copies it on
// VariantCopy: the copy has its own characters and its own prefix.
TEST(BstrLayout, VariantOwnsItsBstr) {
  VARIANT source;
  VariantInit(&source);
  EXPECT_EQ(source.vt, VT_EMPTY);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(OLESTR("base"));
  VARIANT copy;
  // VariantCopy clears its destination first, so the destination must be initialised or a garbage
  // type would be acted on.
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(LengthPrefix(copy.bstrVal), 8u);
  // Ten bytes are four characters of two bytes each plus the NUL.
  EXPECT_EQ(std::memcmp(copy.bstrVal, OLESTR("base"), 10), 0);
  // The source is cleared first, so that a copy sharing its characters would be left dangling.
  EXPECT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(source.vt, VT_EMPTY);
  EXPECT_EQ(copy.bstrVal[0], OLESTR('b')) << "the copy survives the original";
  EXPECT_EQ(VariantClear(&copy), S_OK);
}

}  // namespace
}  // namespace zx::test
