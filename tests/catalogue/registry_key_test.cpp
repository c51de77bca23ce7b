/*
 * Checks the registry key wrapper, the copying of whole key trees and the joining of paths. Most
 * tests seed keys with the support helpers and read them through the wrapper, or write through the
 * wrapper and read back with the helpers, so that a mistake in one direction is not hidden by its
 * mirror image. Reads that find nothing usable answer the caller's default, while other failures
 * answer false and leave a code in LastError. The tree copies are judged both by the count they
 * return and by what the target then holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/registry_key.h"
#include "platform/registry.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/registry_seed.h"

namespace zx::catalogue {
namespace {

using test::SetBinary;
using test::SetDword;
using test::SetString;

const std::string kKey = "Software\\ZexedTest\\Key";

class RegistryKeyTest : public test::MachineTest {};

TEST_F(RegistryKeyTest, ReadStringFallsBackToTheDefault) {
  SetString(HKEY_CURRENT_USER, kKey, "text", "value");
  // A string of zero bytes lacks even a terminator and is treated like a missing value.
  SetBinary(HKEY_CURRENT_USER, kKey, "empty", {}, REG_SZ);
  // The registry stores the bytes as given, so a reader must go by the stored size and not rely on
  // a terminator.
  SetBinary(HKEY_CURRENT_USER, kKey, "unterminated", {'a', 'b', 'c'}, REG_SZ);
  // Text ends at the first zero byte, so the c after it is dropped.
  SetBinary(HKEY_CURRENT_USER, kKey, "embedded", {'a', 'b', 0, 'c', 0}, REG_SZ);
  RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
  EXPECT_EQ(key.ReadString("text"), "value");
  // Value names in the registry ignore case.
  EXPECT_EQ(key.ReadString("TEXT", "d"), "value");
  EXPECT_EQ(key.ReadString("missing"), "");
  EXPECT_EQ(key.ReadString("missing", "fallback"), "fallback");
  EXPECT_EQ(key.ReadString("empty", "fallback"), "fallback");
  EXPECT_EQ(key.ReadString("unterminated"), "abc");
  EXPECT_EQ(key.ReadString("embedded"), "ab");
}

// One to four bytes are read as a little-endian number whatever their type; no bytes, or more than
// four, give the default.
TEST_F(RegistryKeyTest, ReadNumberByType) {
  SetDword(HKEY_CURRENT_USER, kKey, "dword", 0x89ABCDEF);
  SetBinary(HKEY_CURRENT_USER, kKey, "two", {0x34, 0x12});
  SetBinary(HKEY_CURRENT_USER, kKey, "five", {1, 2, 3, 4, 5});
  SetBinary(HKEY_CURRENT_USER, kKey, "none", {});
  SetBinary(HKEY_CURRENT_USER, kKey, "long", {1, 2, 3, 4, 5, 6}, REG_SZ);
  SetBinary(HKEY_CURRENT_USER, kKey, "short", {7, 1}, REG_DWORD);
  RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
  // Above the largest signed 32-bit number, so the same bits come back as -1985229329.
  EXPECT_EQ(key.ReadNumber("dword", -1), static_cast<std::int32_t>(0x89ABCDEF));
  // 0x12 * 256 + 0x34. The bytes not stored must count as zero: left over from the default of -1,
  // they would give 0xFFFF1234.
  EXPECT_EQ(key.ReadNumber("two", -1), 0x1234);
  EXPECT_EQ(key.ReadNumber("five", -1), -1);
  EXPECT_EQ(key.ReadNumber("none", -1), -1);
  EXPECT_EQ(key.ReadNumber("long", -1), -1);  // more than 4 bytes of another type
  // A short value is accepted even when typed as a DWORD: 1 * 256 + 7 is 0x0107.
  EXPECT_EQ(key.ReadNumber("short", -1), 0x0107);
  EXPECT_EQ(key.ReadNumber("missing", 42), 42);
}

TEST_F(RegistryKeyTest, WritesStringsWithTheirTerminatorAndNumbersAsDwords) {
  RegistryKey key;
  ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kKey, nullptr, 0, KEY_ALL_ACCESS, nullptr));
  ASSERT_TRUE(key.WriteString("s", "abc"));
  ASSERT_TRUE(key.WriteNumber("n", -2));
  EXPECT_EQ(key.ValueType("s"), REG_SZ);
  // Three characters and the terminator.
  EXPECT_EQ(key.ValueSize("s"), 4u);
  EXPECT_EQ(key.ValueType("n"), REG_DWORD);
  EXPECT_EQ(key.ValueSize("n"), 4u);
  // -2 keeps its bits when stored as an unsigned DWORD.
  EXPECT_EQ(test::GetDword(HKEY_CURRENT_USER, kKey, "n"), 0xFFFFFFFEu);
  EXPECT_FALSE(key.ValueExists("other"));
  // 0 is also the number of REG_NONE, so ValueExists is the call that tells a missing value from
  // an untyped one.
  EXPECT_EQ(key.ValueType("other"), 0u);
  EXPECT_NE(key.LastError(), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, ReadOnlyKeyRefusesWrites) {
  test::CreateKey(HKEY_CURRENT_USER, kKey);
  RegistryKey key;
  // Opening succeeds because the key exists; only the write needs a right that KEY_READ does not
  // include.
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
  EXPECT_FALSE(key.WriteString("s", "x"));
  EXPECT_EQ(key.LastError(), ERROR_ACCESS_DENIED);
}

// After a failed open the object can still be called: reads give defaults, enumeration ends at
// once and writes fail.
TEST_F(RegistryKeyTest, FailedOpenReadsDefaultsAndEnumeratesNothing) {
  RegistryKey key;
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, "Software\\ZexedTest\\Missing", KEY_READ));
  EXPECT_EQ(key.LastError(), ERROR_FILE_NOT_FOUND);
  // The path is kept although the open failed.
  EXPECT_EQ(key.Path(), "Software\\ZexedTest\\Missing");
  EXPECT_EQ(key.ReadString("x", "d"), "d");
  EXPECT_EQ(key.ReadNumber("x", 9), 9);
  DWORD index = 0;
  // A marker that shows whether a failed enumeration touches its output.
  std::string name = "unchanged";
  EXPECT_FALSE(key.NextSubkey(index, name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_FALSE(key.WriteString("x", "y"));
}

TEST_F(RegistryKeyTest, EnumeratesSubkeysAndValues) {
  for (const char* sub : {"A", "B", "C"}) test::CreateKey(HKEY_CURRENT_USER, kKey + "\\" + sub);
  // The empty name stands for the key's default value.
  SetString(HKEY_CURRENT_USER, kKey, "", "default");
  SetString(HKEY_CURRENT_USER, kKey, "v", "1");
  RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ));
  DWORD index = 0;
  std::string name;
  std::vector<std::string> seen;
  while (key.NextSubkey(index, name)) {
    seen.push_back(name);
    // NextSubkey moves the index on by one for each name it gives, so the caller starts at 0 and
    // leaves it alone in between.
    EXPECT_EQ(index, seen.size());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));

  std::vector<std::string> named;
  // The index is shared by the loops and must go back to 0, or the enumeration would start past
  // the first values.
  index = 0;
  while (key.NextValue(index, name, false)) named.push_back(name);
  // With false the default value is passed over; with true it is listed too, which makes two.
  EXPECT_EQ(named, std::vector<std::string>{"v"});
  std::vector<std::string> all;
  index = 0;
  while (key.NextValue(index, name, true)) all.push_back(name);
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(RegistryKeyTest, RecursiveDeleteRemovesTheWholeTree) {
  // Three children with two grandchildren each. The registry does not delete a key that has
  // subkeys, so removal has to work from the bottom up.
  for (const char* child : {"a", "b", "c"})
    for (const char* grandchild : {"x", "y"}) {
      const std::string path = kKey + "\\" + child + "\\" + grandchild;
      test::CreateKey(HKEY_CURRENT_USER, path);
      SetString(HKEY_CURRENT_USER, path, "v", "1");
    }
  RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS));
  EXPECT_TRUE(key.DeleteKey(true));
  EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, kKey));
  // The parent lies outside the deleted tree and must remain.
  EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, "Software\\ZexedTest"));
}

TEST_F(RegistryKeyTest, DeleteSubKeyWithoutRecursionKeepsAKeyWithChildren) {
  test::CreateKey(HKEY_CURRENT_USER, kKey + "\\child\\grandchild");
  RegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS));
  // Refused because child still holds grandchild; the same call with recursion then succeeds.
  EXPECT_FALSE(key.DeleteSubKey("child", false));
  EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, kKey + "\\child\\grandchild"));
  EXPECT_TRUE(key.DeleteSubKey("child", true));
  EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, kKey + "\\child"));
}

TEST_F(RegistryKeyTest, CopyKeyTreeKeepsExistingValues) {
  const std::string source = "Software\\ZexedTest\\Source";
  const std::string target = "Software\\ZexedTest\\Target";
  SetString(HKEY_CURRENT_USER, source, "NAME", "source name");
  SetString(HKEY_CURRENT_USER, source, "Other", "copied");
  SetDword(HKEY_CURRENT_USER, source + "\\Sub", "n", 5);
  SetString(HKEY_CURRENT_USER, target, "NAME", "kept");

  // Other and n are counted. NAME already exists in the target, so it is neither overwritten nor
  // counted.
  EXPECT_EQ(CopyKeyTree(source, HKEY_CURRENT_USER, &target, HKEY_CURRENT_USER), 2);
  EXPECT_EQ(test::GetString(HKEY_CURRENT_USER, target, "NAME"), "kept");
  EXPECT_EQ(test::GetString(HKEY_CURRENT_USER, target, "Other"), "copied");
  EXPECT_EQ(test::GetDword(HKEY_CURRENT_USER, target + "\\Sub", "n"), 5u);
}

TEST_F(RegistryKeyTest, CopyKeyTreeIntoANewKeyCopiesEverything) {
  const std::string source = "Software\\ZexedTest\\Source";
  SetString(HKEY_LOCAL_MACHINE, source, "", "default value");
  SetBinary(HKEY_LOCAL_MACHINE, source, "bin", {1, 2, 3});
  // Keys without values must be created as well, though they add nothing to the count: the default
  // value, bin and s make the 3 expected below.
  test::CreateKey(HKEY_LOCAL_MACHINE, source + "\\Empty\\Deeper");
  SetString(HKEY_LOCAL_MACHINE, source + "\\Full", "s", "x");

  // Same path, other root: the destination path defaults to the source's.
  EXPECT_EQ(CopyKeyTree(source, HKEY_LOCAL_MACHINE, nullptr, HKEY_CURRENT_USER), 3);
  EXPECT_EQ(test::GetString(HKEY_CURRENT_USER, source, ""), "default value");
  DWORD type = 0;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(test::GetValue(HKEY_CURRENT_USER, source, "bin", type, bytes));
  // The type is copied along with the bytes, so binary data does not turn into text.
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, source + "\\Empty\\Deeper"));
  EXPECT_EQ(test::GetString(HKEY_CURRENT_USER, source + "\\Full", "s"), "x");
}

TEST_F(RegistryKeyTest, CopyKeyTreeOfAMissingSourceCreatesNothing) {
  const std::string target = "Software\\ZexedTest\\Target";
  EXPECT_EQ(CopyKeyTree("Software\\ZexedTest\\Missing", HKEY_CURRENT_USER, &target, HKEY_CURRENT_USER), 0);
  // A missing source must not leave an empty target key behind.
  EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, target));
}

// Copied level by level below the open keys: a tree as deep as the registry
// holds, whose paths are far longer than one call takes, comes over whole.
TEST_F(RegistryKeyTest, CopyKeyTreeCopiesATreeAsDeepAsTheRegistryHolds) {
  platform::Registry& registry = platform::SystemRegistry();
  const std::string source = "Software\\ZexedTest\\Source";  // three levels below the root
  const std::string target = "Software\\ZexedTest\\Target";
  // Source and target both lie three keys deep, so the same number of levels fits below either of
  // them.
  const DWORD levels = platform::kMaxKeyDepth - 3;
  HKEY key = nullptr;
  ASSERT_EQ(registry.CreateKey(HKEY_CURRENT_USER, source.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr),
            ERROR_SUCCESS);
  // Each child is created relative to its open parent, which keeps the path in every call short.
  // The parent is closed once the child is open, so one handle is held between rounds.
  for (DWORD level = 1; level <= levels; ++level) {
    HKEY child = nullptr;
    ASSERT_EQ(registry.CreateKey(key, "level", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS)
        << level;
    registry.CloseKey(key);
    key = child;
    // Each level stores its own number, so a skipped or misplaced level shows when the copy is
    // read.
    ASSERT_EQ(registry.SetValue(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level),
              ERROR_SUCCESS);
  }
  registry.CloseKey(key);

  // Source itself has no values and each level below it has one, so the count equals the number of
  // levels.
  EXPECT_EQ(CopyKeyTree(source, HKEY_CURRENT_USER, &target, HKEY_CURRENT_USER), static_cast<int>(levels));
  ASSERT_EQ(registry.OpenKey(HKEY_CURRENT_USER, target.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  for (DWORD level = 1; level <= levels; ++level) {
    HKEY child = nullptr;
    ASSERT_EQ(registry.OpenKey(key, "level", 0, KEY_READ, &child), ERROR_SUCCESS) << "level " << level << " missing";
    registry.CloseKey(key);
    key = child;
    // The size is set afresh in each round because the query takes the buffer's size from it and
    // writes the stored size back.
    DWORD n = 0, size = sizeof n;
    ASSERT_EQ(registry.QueryValue(key, "n", nullptr, nullptr, reinterpret_cast<BYTE*>(&n), &size), ERROR_SUCCESS);
    EXPECT_EQ(n, level);
  }
  registry.CloseKey(key);
}

// A separator of either kind at the end of the first part is kept and not doubled. An empty first
// part adds none, while an empty second part still leaves one after the first: "A" and "" give
// "A\".
TEST(JoinPath, AddsOneSeparator) {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
  } cases[] = {{"A\\", "B", "A\\B"}, {"", "B", "B"}, {"A", "B", "A\\B"}, {"A/", "B", "A/B"}, {"A", "", "A\\"}};
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

}  // namespace
}  // namespace zx::catalogue
