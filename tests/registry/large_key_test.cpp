// Keys with many values and subkeys: every one is found, enumerated in order
// and deleted, however the store reads them.
#include <algorithm>
#include <cstdio>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

constexpr int kMany = 150;

std::string Name(const char* stem, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%03d", stem, i);
  return text;
}

TEST_F(RegistryTest, ManyValuesAndSubkeysAreAllSeen) {
  Key key;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "many", &key));
  // Written in reverse: enumeration order comes from the names.
  for (int i = kMany - 1; i >= 0; --i) {
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key.get(), Name("v", i).c_str(), static_cast<DWORD>(i)));
    Make(key.get(), Name("k", i));
  }
  Key reader;
  ASSERT_EQ(ERROR_SUCCESS, Open(Test(), "many", &reader, KEY_READ));
  for (int i = 0; i < kMany; ++i) {
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(ERROR_SUCCESS, Reg().QueryValue(reader.get(), Name("V", i).c_str(), nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(value, static_cast<DWORD>(i));
  }
  std::vector<std::string> values = ValueNames(reader.get());
  std::vector<std::string> subkeys = SubkeyNames(reader.get());
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kMany));
  ASSERT_EQ(subkeys.size(), static_cast<std::size_t>(kMany));
  for (int i = 0; i < kMany; ++i) {
    EXPECT_EQ(values[static_cast<std::size_t>(i)], Name("v", i));
    EXPECT_EQ(subkeys[static_cast<std::size_t>(i)], Name("k", i));
  }

  // Deleting at index 0 until nothing is left, as a recursive delete does.
  int deleted = 0;
  for (;;) {
    char name[64];
    DWORD length = sizeof name;
    if (Reg().EnumKey(key.get(), 0, name, &length) != ERROR_SUCCESS) break;
    ASSERT_EQ(std::string(name, length), Name("k", deleted));
    ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteKey(key.get(), name));
    ++deleted;
  }
  EXPECT_EQ(deleted, kMany);
  EXPECT_TRUE(SubkeyNames(reader.get()).empty());
  EXPECT_EQ(ValueNames(reader.get()).size(), static_cast<std::size_t>(kMany));
}

}  // namespace
}  // namespace zx::test
