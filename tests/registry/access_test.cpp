// Access rights of handles, opening the same key again, and closing.
#include <gtest/gtest.h>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

// Rights belong to the handle, not to the key: reader and Test() are open on the same key, yet the
// value writes fail through reader alone. Making and deleting a subkey through reader is still
// expected to succeed.
TEST_F(RegistryTest, ReadHandleRefusesValueWritesButMakesSubkeys) {
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "v", 1));
  Key reader;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\ZexedTest", &reader, KEY_READ));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(reader.get(), "v", 2));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(reader.get(), "new", 2));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Reg().DeleteValue(reader.get(), "v"));
  EXPECT_EQ(1u, GetDword(reader.get(), "v"));
  // "new" must be missing from the list as well, so a refused write may not leave an empty value
  // behind.
  EXPECT_EQ(std::vector<std::string>{"v"}, ValueNames(reader.get()));

  Key child;
  DWORD disposition = 0;
  EXPECT_EQ(ERROR_SUCCESS, Create(reader.get(), "child", &child, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  EXPECT_EQ(ERROR_SUCCESS, SetDword(child.get(), "w", 3));  // the new handle has its own rights
  child.Close();
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteKey(reader.get(), "child"));
  EXPECT_FALSE(Exists(Test(), "child"));
}

TEST_F(RegistryTest, OpeningMissingKeyNullsTheHandle) {
  for (const char* path : {"missing", "missing\\deeper"}) {
    // Starts as a non-null number, so the null checked below can have come only from OpenKey
    // writing it on failure.
    HKEY handle = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().OpenKey(Test(), path, 0, KEY_READ, &handle)) << path;
    EXPECT_EQ(nullptr, handle) << path;
  }
}

TEST_F(RegistryTest, EmptyAndNullSubkeyOpenTheSameKeyAgain) {
  // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
  // the loop's list type undeducible.
  for (const char* path : {"", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path ? "empty" : "null");
    Key same;
    ASSERT_EQ(ERROR_SUCCESS, Open(Test(), path, &same));
    // A second handle is required, not Test() handed back, so that each can be closed on its own.
    EXPECT_NE(Test(), same.get());
    ASSERT_EQ(ERROR_SUCCESS, SetDword(same.get(), "through", 5));
    EXPECT_EQ(5u, GetDword(Test(), "through"));
    // Removed so that the null pass has to write the value itself and cannot read the 5 left by
    // the empty pass.
    ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteValue(Test(), "through"));
  }
}

TEST_F(RegistryTest, ClosedHandleIsInvalid) {
  // A raw HKEY, because the test closes it by hand and then goes on using the dead number.
  HKEY handle = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, Reg().OpenKey(Test(), "", 0, KEY_ALL_ACCESS, &handle));
  ASSERT_EQ(ERROR_SUCCESS, Reg().CloseKey(handle));
  // Nothing is opened in between, so the number cannot have been reused.
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().CloseKey(handle));
  DWORD size = 0;
  char name[16];
  DWORD length = sizeof name;
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().QueryValue(handle, "x", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INVALID_HANDLE, SetDword(handle, "x", 1));
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().EnumKey(handle, 0, name, &length));
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().EnumValue(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().DeleteValue(handle, "x"));
  // On a live handle the empty name would delete the key itself, here the test's own key, so the
  // handle has to be checked before the name is acted on.
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().DeleteKey(handle, ""));
  HKEY child = nullptr;
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().OpenKey(handle, "", 0, KEY_READ, &child));
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().CreateKey(handle, "c", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr));
  EXPECT_FALSE(Exists(Test(), "c"));
}

}  // namespace
}  // namespace zx::test
