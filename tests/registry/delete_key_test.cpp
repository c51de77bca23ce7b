// RegDeleteKeyA and RegDeleteValueA.
#include <gtest/gtest.h>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

TEST_F(RegistryTest, DeleteKeyCases) {
  struct Case {
    const char* what;
    // Paths below the case's own area. Making "parent\\child" also makes "parent", as the expected
    // trees show.
    std::vector<std::string> made;
    const char* deleted;
    LONG status;
    // The whole tree expected afterwards, parents before their children, so a delete that removed
    // too much fails as surely as one that removed too little.
    std::vector<std::string> left;
  };
  // Deleting is not recursive: "parent" with a child is refused and both stay, while
  // "parent\\child" takes the leaf and keeps its parent. "PARENT" and "parent\\" both reach
  // "parent" and leave an empty tree.
  const std::vector<Case> cases = {
      {"key with a subkey", {"parent\\child"}, "parent", ERROR_ACCESS_DENIED, {"parent", "parent\\child"}},
      {"missing key", {"other"}, "missing", ERROR_FILE_NOT_FOUND, {"other"}},
      {"below a missing key", {"other"}, "missing\\deeper", ERROR_FILE_NOT_FOUND, {"other"}},
      {"leaf through a path", {"parent\\child"}, "parent\\child", ERROR_SUCCESS, {"parent"}},
      {"other case", {"parent"}, "PARENT", ERROR_SUCCESS, {}},
      {"trailing backslash", {"parent"}, "parent\\", ERROR_SUCCESS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Key area;
    // The description doubles as a subkey name, which works as long as it holds no backslash and
    // differs from the others; what one case leaves then stays out of the next one's tree.
    ASSERT_EQ(ERROR_SUCCESS, Create(Test(), c.what, &area));
    for (const std::string& path : c.made) Make(area.get(), path);
    EXPECT_EQ(c.status, Reg().DeleteKey(area.get(), c.deleted));
    EXPECT_EQ(c.left, Tree(area.get()));
  }
}

TEST_F(RegistryTest, DeletedKeyTakesItsValuesAndComesBackEmpty) {
  {
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "valued", &key));
    ASSERT_EQ(ERROR_SUCCESS, SetString(key.get(), "NAME", "x"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key.get(), "", 1));
  }
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteKey(Test(), "valued"));
  EXPECT_FALSE(Exists(Test(), "valued"));
  Key again;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "valued", &again, &disposition));
  // Created, not opened, proves that the old key was really gone; the empty value list then shows
  // that neither "NAME" nor the default value was carried over.
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  EXPECT_TRUE(ValueNames(again.get()).empty());
}

TEST_F(RegistryTest, DeleteKeyWithEmptyNameDeletesTheHandlesOwnKey) {
  Key key;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "self", &key));
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteKey(key.get(), ""));
  EXPECT_FALSE(Exists(Test(), "self"));
  DWORD size = 0;
  // The handle is still open, so the answer is that its key was deleted, not that the handle is
  // invalid.
  EXPECT_EQ(ERROR_KEY_DELETED, Reg().QueryValue(key.get(), "x", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, DeleteKeyWithNullNameIsRefused) {
  Make(Test(), "kept");
  Key key;
  ASSERT_EQ(ERROR_SUCCESS, Open(Test(), "kept", &key));
  // Null is not taken as the empty name here: with "" this same call would delete "kept", which
  // the next check would notice.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, Reg().DeleteKey(key.get(), nullptr));
  EXPECT_TRUE(Exists(Test(), "kept"));
}

TEST_F(RegistryTest, DeleteValue) {
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "there", 1));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().DeleteValue(Test(), "missing"));
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteValue(Test(), "THERE"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().DeleteValue(Test(), "there"));
  // A null name when setting and an empty name when deleting mean the same default value.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), nullptr, 1));
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteValue(Test(), ""));
  EXPECT_TRUE(ValueNames(Test()).empty());
}

}  // namespace
}  // namespace zx::test
