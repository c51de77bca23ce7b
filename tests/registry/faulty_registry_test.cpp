// The fault-injecting registry: which calls it fails and what it lets through.
#include "tests/support/faulty_registry.h"

#include <gtest/gtest.h>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

class FaultyRegistryTest : public RegistryTest {
 protected:
  LONG SetThrough(HKEY key, const char* name) {
    const DWORD number = 1;
    return faulty.SetValue(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  LONG CreateThrough(HKEY parent, const char* path, HKEY* key) {
    return faulty.CreateKey(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr);
  }

  FaultyRegistry faulty;
};

TEST_F(FaultyRegistryTest, FailsTheNthCallOfOneKindOnly) {
  faulty.FailCall(RegistryCall::SetValue, 2, ERROR_WRITE_FAULT);
  EXPECT_EQ(ERROR_SUCCESS, SetThrough(Test(), "one"));
  EXPECT_EQ(ERROR_WRITE_FAULT, SetThrough(Test(), "two"));
  EXPECT_EQ(ERROR_SUCCESS, SetThrough(Test(), "three"));
  DWORD size = 0;
  EXPECT_EQ(ERROR_SUCCESS, faulty.QueryValue(Test(), "one", nullptr, nullptr, nullptr, &size));
  // The failed call never reached the registry.
  EXPECT_EQ((std::vector<std::string>{"one", "three"}), ValueNames(Test()));
  EXPECT_EQ(3, faulty.Calls(RegistryCall::SetValue));
  EXPECT_EQ(1, faulty.Calls(RegistryCall::QueryValue));
  EXPECT_EQ(1, faulty.InjectedFailures());

  faulty.FailCall(RegistryCall::SetValue, 1, ERROR_ACCESS_DENIED, FaultyRegistry::kEveryCall);
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetThrough(Test(), "four"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetThrough(Test(), "five"));
  faulty.ClearFaults();
  EXPECT_EQ(ERROR_SUCCESS, SetThrough(Test(), "six"));
}

TEST_F(FaultyRegistryTest, RefusesPathsOfKeysReachedThroughIt) {
  HKEY base = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateThrough(HKEY_CURRENT_USER, "Software\\ZexedTest\\\\Bases\\", &base));
  EXPECT_EQ("HKEY_CURRENT_USER\\Software\\ZexedTest\\Bases", faulty.PathOf(base));
  faulty.RefusePath("zexedtest\\bases\\{guid}");
  // A key below the refused text, reached through a handle opened before.
  HKEY refused = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234));
  EXPECT_EQ(ERROR_ACCESS_DENIED, CreateThrough(base, "{GUID}\\Directions", &refused));
  EXPECT_EQ(nullptr, refused);
  EXPECT_FALSE(Exists(Test(), "Bases\\{GUID}"));
  // Its neighbours and its parent are left alone.
  HKEY other = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateThrough(base, "{OTHER}", &other));
  EXPECT_EQ(ERROR_SUCCESS, SetThrough(base, "NAME"));
  EXPECT_EQ(ERROR_SUCCESS, faulty.CloseKey(other));

  // Calls through an open handle are refused once its path is.
  faulty.RefusePath("ZexedTest\\Bases", ERROR_WRITE_FAULT);
  EXPECT_EQ(ERROR_WRITE_FAULT, SetThrough(base, "NAME"));
  char name[64];
  DWORD length = sizeof name;
  EXPECT_EQ(ERROR_WRITE_FAULT, faulty.EnumKey(base, 0, name, &length));
  EXPECT_EQ(ERROR_WRITE_FAULT, faulty.DeleteKey(base, "{OTHER}"));
  EXPECT_TRUE(Exists(Test(), "Bases\\{OTHER}"));
  EXPECT_EQ(ERROR_SUCCESS, faulty.CloseKey(base));  // closing is never refused
}

TEST_F(FaultyRegistryTest, FailedCloseStillClosesTheRealKey) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, CreateThrough(Test(), "k", &key));
  faulty.FailCall(RegistryCall::CloseKey, 1, ERROR_INVALID_HANDLE);
  EXPECT_EQ(ERROR_INVALID_HANDLE, faulty.CloseKey(key));
  // Nothing was opened since: the handle is closed, not reused.
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().CloseKey(key));
}

}  // namespace
}  // namespace zx::test
