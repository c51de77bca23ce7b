// Sizes, types and terminators of RegSetValueExA and RegQueryValueExA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

// Pins down how many bytes a value stores, what a query reports and which bytes of the caller's
// buffer it writes. Tables of cases are stored and read back through the registry layer, while
// single tests cover null arguments, missing values, the default value and overwriting. Buffers
// checked for stray writes are first filled with this byte, so a position the call left alone can
// be told from one where it wrote a NUL.
constexpr BYTE kFill = 0xCC;

// One row of the round trip: what goes into SetValue, and what the two queries after it must give.
// The description also serves as the value's name, so it must be unique for each row to have a
// value of its own.
struct Stored {
  const char* what;
  DWORD type;
  std::string memory;  // the caller's bytes, including any beyond cbData
  DWORD cbData;
  // Passes a null pointer in place of memory. This is accepted only together with a size of 0;
  // NullDataWithSizeIsRefused has the other case.
  bool nullData;
  DWORD expectedSize;         // what a size-only query reports
  std::string expectedBytes;  // what a read into a large buffer gives, up to the reported size
  bool terminatorAdded;       // a NUL written just after them
};

// "abc" counted without its terminator while a NUL follows in memory: the
// platform's ANSI call would store the terminator too; the registry layer of
// both builds takes exactly cbData bytes and never reads beyond them.
constexpr DWORD kUncountedTerminatorSize = 3;

TEST_F(RegistryTest, StoredSizesAndReadBack) {
  // Strings with a NUL inside are built with an explicit length, since construction from a plain
  // literal would stop at the first NUL and drop the bytes under test.
  const std::vector<Stored> cases = {
      {"REG_SZ abc counted with NUL", REG_SZ, std::string("abc\0", 4), 4, false, 4, std::string("abc\0", 4), false},
      {"REG_SZ abc uncounted, next X", REG_SZ, "abcX", 3, false, 3, "abc", true},
      {"REG_SZ abc uncounted, next NUL", REG_SZ, std::string("abc\0", 4), 3, false, kUncountedTerminatorSize,
       std::string("abc\0", kUncountedTerminatorSize), kUncountedTerminatorSize == 3},
      {"REG_SZ empty", REG_SZ, std::string("\0", 1), 0, false, 0, "", false},
      {"REG_SZ null data", REG_SZ, "", 0, true, 0, "", false},
      {"REG_SZ letters beyond ASCII", REG_SZ, std::string("\xC3\xA4\xD0\x96\0", 5), 5, false, 5,
       std::string("\xC3\xA4\xD0\x96\0", 5), false},
      {"REG_SZ two NULs", REG_SZ, std::string("ab\0\0", 4), 4, false, 4, std::string("ab\0\0", 4), false},
      {"REG_DWORD of two bytes", REG_DWORD, "\x01\x02", 2, false, 2, "\x01\x02", false},
      {"REG_BINARY", REG_BINARY, "\x01\x02\x03", 3, false, 3, "\x01\x02\x03", false},
  };
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.what);
    const BYTE* data = c.nullData ? nullptr : reinterpret_cast<const BYTE*>(c.memory.data());
    ASSERT_EQ(ERROR_SUCCESS, Reg().SetValue(Test(), c.what, 0, c.type, data, c.cbData));

    DWORD type = 99;
    // Neither this nor the 99 above is an expected result, so a query that leaves its outputs
    // unset fails the comparisons.
    DWORD size = 12345;
    EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(Test(), c.what, nullptr, &type, nullptr, &size));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.expectedSize, size);

    BYTE buffer[64];
    std::memset(buffer, kFill, sizeof buffer);
    size = sizeof buffer;
    EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(Test(), c.what, nullptr, &type, buffer, &size));
    EXPECT_EQ(c.expectedSize, size);
    // The clamp keeps a wrongly reported size from making the test itself read past the buffer.
    EXPECT_EQ(c.expectedBytes, std::string(reinterpret_cast<char*>(buffer), std::min<DWORD>(size, sizeof buffer)));
    // The added NUL is not counted in the size. "abc" stored as 3 bytes reports 3 and has a 0 at
    // buffer[3]; stored as 4 bytes with its own NUL it reports 4 and buffer[4] keeps the fill. An
    // empty string gets no NUL.
    EXPECT_EQ(c.terminatorAdded ? 0 : kFill, buffer[size]);
  }
}

TEST_F(RegistryTest, NullDataWithSizeIsRefused) {
  EXPECT_EQ(ERROR_NOACCESS, Reg().SetValue(Test(), "bin", 0, REG_BINARY, nullptr, 5));
  DWORD size = 0;
  // The refused call must not have created the value either.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(Test(), "bin", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, QueryBufferRules) {
  ASSERT_EQ(ERROR_SUCCESS, SetString(Test(), "sz", "abc"));
  // Stores three bytes without a terminator; the X would show up if the call read beyond the size
  // given.
  ASSERT_EQ(ERROR_SUCCESS, Reg().SetValue(Test(), "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcX"), 3));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "dw", 0x11223344));

  // room is the size passed in and size the one reported back. When the room is too small, the
  // full size needed is reported and, with untouched set, the first byte must still be the fill:
  // no partial copy.
  struct Case {
    const char* what;
    const char* name;
    DWORD room;
    LONG status;
    DWORD size;
    bool untouched;
  };
  const std::vector<Case> cases = {
      {"string into 3", "sz", 3, ERROR_MORE_DATA, 4, true},
      {"string into 2", "sz", 2, ERROR_MORE_DATA, 4, true},
      {"string into 0", "sz", 0, ERROR_MORE_DATA, 4, true},
      {"bare string into its size", "bare", 3, ERROR_SUCCESS, 3, false},
      {"number into 2", "dw", 2, ERROR_MORE_DATA, 4, true},
      {"number into 4", "dw", 4, ERROR_SUCCESS, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE buffer[16];
    std::memset(buffer, kFill, sizeof buffer);
    DWORD size = c.room;
    DWORD type = 0;
    EXPECT_EQ(c.status, Reg().QueryValue(Test(), c.name, nullptr, &type, buffer, &size));
    EXPECT_EQ(c.size, size);
    if (c.untouched) {
      EXPECT_EQ(kFill, buffer[0]);
    }
    // For the bare string read into exactly 3 bytes this means that no NUL is added at buffer[3],
    // unlike in a larger buffer, and the call still succeeds.
    EXPECT_EQ(kFill, buffer[c.room]);  // nothing beyond the room given
  }
}

TEST_F(RegistryTest, QueryWithoutBuffers) {
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "dw", 1));
  DWORD size = 0;
  EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(Test(), "dw", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(4u, size);
  // With no outputs at all the call is a plain test for existence.
  EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(Test(), "dw", nullptr, nullptr, nullptr, nullptr));
  BYTE buffer[8];
  // A buffer without a size is refused, because the call could not know how much room there is.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, Reg().QueryValue(Test(), "dw", nullptr, nullptr, buffer, nullptr));
}

TEST_F(RegistryTest, QueryOfMissingValue) {
  DWORD type = 77;
  DWORD size = 8;
  BYTE buffer[8];
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(Test(), "missing", nullptr, &type, buffer, &size));
  EXPECT_EQ(REG_NONE, type);
  // With a buffer given, the size of a missing value stays as the caller set it; the query below
  // without a buffer sets it to 0. The type becomes REG_NONE in both.
  EXPECT_EQ(8u, size);

  type = 77;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(Test(), "missing", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_NONE, type);
  EXPECT_EQ(0u, size);

  // An empty and a null name both mean the key's default value, which is missing here because
  // nothing has set it.
  for (const char* name : {"", static_cast<const char*>(nullptr)})
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(Test(), name, nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, DefaultValueByNullOrEmptyName) {
  ASSERT_EQ(ERROR_SUCCESS, SetString(Test(), nullptr, "default"));
  char text[16] = {};
  DWORD size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, Reg().QueryValue(Test(), "", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  // Seven letters and the terminator, which SetString stores as well.
  EXPECT_EQ(8u, size);
  EXPECT_EQ("default", std::string(text));
  // The default value is listed once, under an empty name, although it was set through a null one.
  EXPECT_EQ(std::vector<std::string>{""}, ValueNames(Test()));
}

TEST_F(RegistryTest, OverwriteChangesTypeAndSize) {
  ASSERT_EQ(ERROR_SUCCESS, SetString(Test(), "v", "a longer text"));
  // Replaces 14 stored bytes, 13 characters and a NUL, by 4; neither the old type nor the old
  // length may survive.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "v", 9));
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(ERROR_SUCCESS, Reg().QueryValue(Test(), "v", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(4u, size);
  EXPECT_EQ(9u, GetDword(Test(), "v"));
}

}  // namespace
}  // namespace zx::test
