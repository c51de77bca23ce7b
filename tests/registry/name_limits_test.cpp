// Lengths of key and value names, and the buffer rules of enumeration.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

struct PathLength {
  const char* what;
  std::string path;
  LONG status;
};

// Joins parts of the given lengths with backslashes, with a new letter for each part. Parts({2,
// 3}) gives "aa\bbb", 6 characters, so the separators count toward the length of the path.
std::string Parts(std::initializer_list<std::size_t> lengths) {
  std::string path;
  char letter = 'a';
  for (std::size_t length : lengths) {
    if (!path.empty()) path += '\\';
    path += std::string(length, letter++);
  }
  return path;
}

// Two limits meet here: 256 characters for one name and 260 for the whole argument. The whole is
// judged first, so a single name of 261 breaks both and gets ERROR_MORE_DATA, while 257 to 260
// gets ERROR_INVALID_PARAMETER. Parts of 100, 100 and 58 with two backslashes make exactly 260.
TEST_F(RegistryTest, KeyNameAndSubkeyArgumentLimits) {
  const std::vector<PathLength> cases = {
      {"255-char name", Parts({255}), ERROR_SUCCESS},
      {"256-char name", Parts({256}), ERROR_SUCCESS},
      {"257-char name", Parts({257}), ERROR_INVALID_PARAMETER},
      {"260-char name", Parts({260}), ERROR_INVALID_PARAMETER},
      {"261-char name", Parts({261}), ERROR_MORE_DATA},
      {"300-char name", Parts({300}), ERROR_MORE_DATA},
      {"200\\200", Parts({200, 200}), ERROR_MORE_DATA},
      {"260 chars in short parts", Parts({100, 100, 58}), ERROR_SUCCESS},
      {"261 chars in short parts", Parts({100, 100, 59}), ERROR_MORE_DATA},
  };
  for (const PathLength& c : cases) {
    SCOPED_TRACE(c.what);
    Key key;
    EXPECT_EQ(c.status, Create(Test(), c.path.c_str(), &key));
    EXPECT_EQ(c.status, Open(Test(), c.path.c_str(), &key));
    // Key::out() empties the key before each call, so a handle found here after a refusal would
    // have come from the refused call.
    EXPECT_EQ(c.status == ERROR_SUCCESS, key.get() != nullptr);
  }
}

TEST_F(RegistryTest, EnumKeyNeedsRoomForNameAndTerminator) {
  const std::string name(255, 'n');
  Make(Test(), name);
  // 255 is the edge: it holds all the letters of the name but not the terminator.
  for (DWORD room : {0u, 1u, 100u, 255u}) {
    SCOPED_TRACE(room);
    char buffer[300];
    std::memset(buffer, 'Q', sizeof buffer);
    DWORD length = room;
    EXPECT_EQ(ERROR_MORE_DATA, Reg().EnumKey(Test(), 0, buffer, &length));
    // The length comes back unchanged, so a caller does not learn from it how much room is needed.
    EXPECT_EQ(room, length);
    EXPECT_EQ('Q', buffer[0]);
    // With no room at all, room - 1 would wrap around to a huge index, so the first byte is
    // checked instead.
    EXPECT_EQ('Q', buffer[room > 0 ? room - 1 : 0]);
  }
  for (DWORD room : {256u, 261u}) {
    SCOPED_TRACE(room);
    char buffer[300];
    DWORD length = room;
    ASSERT_EQ(ERROR_SUCCESS, Reg().EnumKey(Test(), 0, buffer, &length));
    EXPECT_EQ(255u, length);
    EXPECT_EQ(name, std::string(buffer));
  }
}

TEST_F(RegistryTest, EnumerationPastTheEnd) {
  char buffer[300];
  DWORD length = sizeof buffer;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, Reg().EnumKey(Test(), 0, buffer, &length));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, Reg().EnumValue(Test(), 0, buffer, &length, nullptr, nullptr, nullptr, nullptr));
  Make(Test(), "only");
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "only", 1));
  // With one subkey and one value, index 1 is the first past the end. The two share the name
  // "only" without clashing, as keys and values are listed apart.
  for (DWORD index : {1u, 2u, 1000u}) {
    length = sizeof buffer;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, Reg().EnumKey(Test(), index, buffer, &length)) << index;
    length = sizeof buffer;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, Reg().EnumValue(Test(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr))
        << index;
  }
}

TEST_F(RegistryTest, ValueNameLimits) {
  // Setting and querying have different limits: a name of 16384 can no longer be set, yet asking
  // for it still answers that it is not there. At 32767 the query is refused as well.
  struct Case {
    std::size_t length;
    LONG set;
    LONG queryMissing;
  };
  const std::vector<Case> cases = {
      {255, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND},
      {256, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND},
      {16383, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND},
      {16384, ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND},
      {32767, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
      {32768, ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // A different letter from the names set below, so this one is missing whatever earlier cases
    // have stored.
    const std::string missing(c.length, 'm');
    DWORD size = 0;
    EXPECT_EQ(c.queryMissing, Reg().QueryValue(Test(), missing.c_str(), nullptr, nullptr, nullptr, &size));
    const std::string name(c.length, 'v');
    EXPECT_EQ(c.set, SetDword(Test(), name.c_str(), 7));
    if (c.set == ERROR_SUCCESS) {
      EXPECT_EQ(7u, GetDword(Test(), name.c_str()));
    }
  }
  // The lengths 255, 256 and 16383 were stored. They are all made of the same letter, so a name
  // cut short on the way would have merged with another and lowered the count.
  EXPECT_EQ(3u, ValueNames(Test()).size());
}

TEST_F(RegistryTest, EnumValueWithShortNameBufferLeavesLengthAlone) {
  const std::string name(16383, 'v');
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), name.c_str(), 1));
  char buffer[10];
  DWORD length = sizeof buffer;
  EXPECT_EQ(ERROR_MORE_DATA, Reg().EnumValue(Test(), 0, buffer, &length, nullptr, nullptr, nullptr, nullptr));
  // Unlike the data size, the name length does not report what was needed. ValueNames gets the
  // name because it brings a buffer of 17000.
  EXPECT_EQ(10u, length);
  EXPECT_EQ((std::vector<std::string>{name}), ValueNames(Test()));
}

}  // namespace
}  // namespace zx::test
