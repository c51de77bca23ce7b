// A handle whose key was deleted through another handle.
#include <gtest/gtest.h>

#include <functional>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

TEST_F(RegistryTest, EveryCallOnHandleOfDeletedKeyAnswersKeyDeleted) {
  Key stale;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "gone", &stale));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(stale.get(), "there", 1));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(stale.get(), "also", 2));
  // Walk the values first, so that a list kept by the handle is in play.
  EXPECT_EQ((std::vector<std::string>{"also", "there"}), ValueNames(stale.get()));
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteKey(Test(), "gone"));

  const HKEY h = stale.get();
  // These buffers are shared by the calls below, which capture them by reference.
  char name[64];
  DWORD length = sizeof name;
  DWORD size = sizeof(DWORD);
  DWORD number = 0;
  HKEY child = nullptr;
  // The deleted state must win over any other answer: "missing" would otherwise be not found, and
  // value index 1 could still be served from the list walked above.
  const std::vector<std::pair<const char*, std::function<LONG()>>> calls = {
      {"query existing", [&] { return Reg().QueryValue(h, "there", nullptr, nullptr, nullptr, &size); }},
      {"query missing", [&] { return Reg().QueryValue(h, "missing", nullptr, nullptr, nullptr, &size); }},
      {"set", [&] { return SetDword(h, "there", 3); }},
      {"enum key", [&] { return Reg().EnumKey(h, 0, name, &length); }},
      {"enum value 0", [&] { return Reg().EnumValue(h, 0, name, &length, nullptr, nullptr, nullptr, nullptr); }},
      {"enum value 1",
       [&] { return Reg().EnumValue(h, 1, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size); }},
      {"create subkey", [&] { return Reg().CreateKey(h, "sub", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr); }},
      {"open itself", [&] { return Reg().OpenKey(h, "", 0, KEY_READ, &child); }},
      {"delete value", [&] { return Reg().DeleteValue(h, "there"); }},
      {"delete itself", [&] { return Reg().DeleteKey(h, ""); }},
  };
  for (const auto& [what, call] : calls) {
    // Both are in-out sizes that a call may change, so they are reset to keep one call's result
    // from deciding the next one's answer.
    length = sizeof name;
    size = sizeof(DWORD);
    EXPECT_EQ(ERROR_KEY_DELETED, call()) << what;
  }

  // A key made again under the name is another key: the old handle stays
  // stale and the new key starts empty.
  Key again;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "gone", &again));
  EXPECT_TRUE(ValueNames(again.get()).empty());
  EXPECT_TRUE(SubkeyNames(again.get()).empty());
  // The new key now has a "there" of its own, so a handle that looked its key up again by path
  // would find 4 instead of answering that its key was deleted.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(again.get(), "there", 4));
  size = sizeof(DWORD);
  EXPECT_EQ(ERROR_KEY_DELETED, Reg().QueryValue(h, "there", nullptr, nullptr, nullptr, &size));
  // Closing still succeeds on a stale handle. release() gives up ownership first, so that Key does
  // not close the same handle a second time.
  EXPECT_EQ(ERROR_SUCCESS, Reg().CloseKey(stale.release()));
}

// Unlike the test above, nothing is called through the old handle between the delete and the new
// create. It gets no chance to notice the gap, and must tell the two keys apart when it is next
// used, although the path exists again.
TEST_F(RegistryTest, HandleStaysStaleWhenKeyIsMadeAgainBeforeItsNextUse) {
  Key stale;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "reborn", &stale));
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteKey(Test(), "reborn"));
  Key again;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "reborn", &again));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(again.get(), "v", 1));
  DWORD size = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, Reg().QueryValue(stale.get(), "v", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_KEY_DELETED, SetDword(stale.get(), "w", 1));
  // "w" must not appear: the refused write may not land in the new key of the same name.
  EXPECT_EQ(std::vector<std::string>{"v"}, ValueNames(again.get()));
}

TEST_F(RegistryTest, ParentListForgetsDeletedSubkey) {
  for (const char* name : {"a", "b", "c"}) Make(Test(), name);
  // Walking the subkeys before the delete gives any list kept for Test() the chance to hold "b"
  // and go out of date.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), SubkeyNames(Test()));
  Key other;
  ASSERT_EQ(ERROR_SUCCESS, Open(Test(), "b", &other));
  // The empty name deletes "b" through its own handle, so the parent's handle takes no part in the
  // call and must still list "a" and "c" without a gap.
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteKey(other.get(), ""));
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), SubkeyNames(Test()));
}

}  // namespace
}  // namespace zx::test
