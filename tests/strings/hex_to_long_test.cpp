// Hexadecimal text read as the Windows run-time library's strtol(text, 16)
// reads it, with a 32-bit long.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/strings.h"

namespace zx::platform {
namespace {

struct HexCase {
  const char* text;
  std::int32_t value;
};

// Results outside 32 bits clamp instead of wrapping: ffffffff is 4294967295, so it gives INT32_MAX
// and not -1. -80000000 is exactly INT32_MIN, and -80000001 is the first to clamp below. Reading
// stops at the first character that is no digit, so 0x0x1 gives 0.
const HexCase kHexCases[] = {
    {"1A", 26},
    {"0x1a", 26},
    {"0X1A", 26},
    {"  -1a", -26},
    {"zz", 0},
    {"7fffffff", INT32_MAX},
    {"7fffffff1", INT32_MAX},
    {"-80000000", INT32_MIN},
    {"80000000", INT32_MAX},
    {"ffffffff", INT32_MAX},
    {"-80000001", INT32_MIN},
    {"-ffffffffffffffffffff", INT32_MIN},
    {"0x", 0},
    {"0xg", 0},
    {"0x0x1", 0},
    {"+1a", 26},
    {"\t\n 1a", 26},
    {"1a zz", 26},
    {"1ag", 26},
    {"-0x10", -16},
    {"000000000000000000000001f", 31},
    {"", 0},
    {"-", 0},
    {"- 1", 0},
};

TEST(HexToLong, ReadsAsTheRuntimeLibrary) {
  for (const HexCase& c : kHexCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToLong(c.text), c.value);
  }
  // Null stays out of the shared table because strtol, called on every row below, does not accept
  // it.
  EXPECT_EQ(HexToLong(nullptr), 0);
}

TEST(HexToLong, AgreesWithTheRuntimeLibraryWhereLongHas32Bits) {
  // A 64-bit long would return 4294967295 for ffffffff, so the comparison holds only with 32 bits.
  if constexpr (sizeof(long) != 4) {
    GTEST_SKIP() << "this run-time library's long is not the 32-bit one";
  } else {
    for (const HexCase& c : kHexCases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(HexToLong(c.text), static_cast<std::int32_t>(std::strtol(c.text, nullptr, 16)));
    }
  }
}

}  // namespace
}  // namespace zx::platform
