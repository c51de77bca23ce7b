// How deep keys nest. The platform's registry holds a key at most
// platform::kMaxKeyDepth (512) levels below its root key, and the Linux store
// is held to that. Wine, under which the Windows build runs here, sets no
// limit at all: measured, 5,000 levels made one at a time and 40 in one call
// were all accepted. The test below states both answers.
#include <gtest/gtest.h>

#include <string>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

// Software\ZexedTest\Deep lies three levels below HKEY_CURRENT_USER.
constexpr unsigned kTopDepth = 3;

TEST_F(RegistryTest, KeysNestAsDeepAsTheRegistryHoldsAndNoDeeper) {
  // Down to the deepest level the registry holds, one level at a time.
  Key parent;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "Deep", &parent));
  Key above;  // the key 16 levels above the deepest
  for (unsigned depth = kTopDepth + 1; depth <= platform::kMaxKeyDepth; ++depth) {
    Key child;
    ASSERT_EQ(ERROR_SUCCESS, Create(parent.get(), "a", &child)) << "depth " << depth;
    if (depth == platform::kMaxKeyDepth - 16) {
      ASSERT_EQ(ERROR_SUCCESS, Open(parent.get(), "a", &above));
    }
    parent = std::move(child);
  }
  // It holds values like any other key, and is found again.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(parent.get(), "deep", 512));
  Key again;
  ASSERT_EQ(ERROR_SUCCESS, Open(above.get(), "a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a", &again));
  EXPECT_EQ(512u, GetDword(again.get(), "deep"));

  // One level more, and several levels in one call that would end deeper.
  Key deeper;
  const LONG one = Create(parent.get(), "b", &deeper);
  const LONG several = Create(above.get(), "c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c\\c", &deeper);
#if defined(_WIN32)
  EXPECT_EQ(ERROR_SUCCESS, one);
  EXPECT_EQ(ERROR_SUCCESS, several);
#else
  EXPECT_EQ(ERROR_INVALID_PARAMETER, one);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, several);
  // Refused as a whole: not even the levels that would have fitted are made.
  EXPECT_FALSE(Exists(parent.get(), "b"));
  EXPECT_FALSE(Exists(above.get(), "c"));
  EXPECT_EQ(deeper.get(), nullptr);
#endif
}

}  // namespace
}  // namespace zx::test
