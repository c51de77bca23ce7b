// Subkey paths given to RegCreateKeyExA and RegOpenKeyExA.
#include <gtest/gtest.h>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

// One path and the answer expected from both creating and opening it. For a path that succeeds,
// tree must not be empty and its last entry must be the key the path names, since the test opens
// that entry by itself.
struct PathCase {
  const char* what;
  const char* path;  // may be null
  LONG status;
  std::vector<std::string> tree;  // keys below the case's own key afterwards
};

TEST_F(RegistryTest, CreateAndOpenPaths) {
  const std::vector<PathCase> cases = {
      {"three levels", "a\\b\\c", ERROR_SUCCESS, {"a", "a\\b", "a\\b\\c"}},
      {"trailing backslash", "x\\y\\", ERROR_SUCCESS, {"x", "x\\y"}},
      {"two trailing backslashes", "tr\\\\", ERROR_SUCCESS, {"tr"}},
      {"doubled backslash", "d\\\\e", ERROR_SUCCESS, {"d", "d\\e"}},
      {"leading backslash", "\\lead", ERROR_BAD_PATHNAME, {}},
      {"dot", ".", ERROR_SUCCESS, {"."}},
      {"dot dot", "..", ERROR_SUCCESS, {".."}},
      {"trailing dot", "dot.", ERROR_SUCCESS, {"dot."}},
      {"dot inside", "h\\.\\i", ERROR_SUCCESS, {"h", "h\\.", "h\\.\\i"}},
      {"slash", "f/g", ERROR_SUCCESS, {"f/g"}},
      {"trailing space", "sp ace ", ERROR_SUCCESS, {"sp ace "}},
  };
  int number = 0;
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    Key area;
    // A numbered key for each case keeps the trees apart, so that one case's keys cannot appear in
    // another's.
    ASSERT_EQ(ERROR_SUCCESS, Create(Test(), ("case" + std::to_string(++number)).c_str(), &area));
    Key created;
    DWORD disposition = 0;
    EXPECT_EQ(c.status, Create(area.get(), c.path, &created, &disposition));
    // Compared for refused paths as well: "\lead" must fail without leaving a key behind.
    EXPECT_EQ(c.tree, Tree(area.get()));
    Key opened;
    EXPECT_EQ(c.status, Open(area.get(), c.path, &opened));
    // A refused path gave no handles to compare, and its tree is empty, so back() below would be
    // undefined.
    if (c.status != ERROR_SUCCESS) continue;
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    // Both handles name the key at the end of the tree.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(created.get(), "mark", 1));
    // Opening successfully does not prove that the handles name one key. A value written through
    // one and read through the others does.
    EXPECT_EQ(1u, GetDword(opened.get(), "mark"));
    Key last;
    ASSERT_EQ(ERROR_SUCCESS, Open(area.get(), c.tree.back().c_str(), &last));
    EXPECT_EQ(1u, GetDword(last.get(), "mark"));
    ASSERT_EQ(ERROR_SUCCESS, Create(area.get(), c.path, &created, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  }
}

TEST_F(RegistryTest, CreateWithEmptyPathReportsANewKeyButMakesNone) {
  Key same;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "", &same, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  // The handle must be a separate one, because Key closes it at the end and the fixture still
  // closes its own.
  EXPECT_NE(Test(), same.get());
  EXPECT_TRUE(SubkeyNames(Test()).empty());
  ASSERT_EQ(ERROR_SUCCESS, SetDword(same.get(), "mark", 2));
  // Written through the new handle and read through the old one: the empty path led to the parent
  // itself.
  EXPECT_EQ(2u, GetDword(Test(), "mark"));

  Key null;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), nullptr, &null));
  EXPECT_EQ(2u, GetDword(null.get(), "mark"));
  EXPECT_TRUE(SubkeyNames(Test()).empty());
}

TEST_F(RegistryTest, CreateWithoutDispositionAndFromPredefinedRoot) {
  Key key;
  ASSERT_EQ(ERROR_SUCCESS, Reg().CreateKey(HKEY_CURRENT_USER, "Software\\ZexedTest\\p\\q", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, key.out(), nullptr));
  EXPECT_EQ((std::vector<std::string>{"p", "p\\q"}), Tree(Test()));
  // Each part of the path is matched without regard to case, not just the last.
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "SOFTWARE\\zexedtest\\P\\Q"));
}

}  // namespace
}  // namespace zx::test
