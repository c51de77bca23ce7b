// Order of enumerated subkeys and values, and which names are the same.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/unicode.h"
#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

using Names = std::vector<std::string>;

// The names go in out of order, and plain byte order would give A, B2, a1, b, c, with capitals
// first. The expected list mixes the cases, and a name that begins another comes before it, so "A"
// precedes "a1".
TEST_F(RegistryTest, SubkeysComeSortedWithoutRegardToCaseInTheirOwnSpelling) {
  for (const char* name : {"b", "A", "c", "B2", "a1"}) Make(Test(), name);
  EXPECT_EQ((Names{"A", "a1", "b", "B2", "c"}), SubkeyNames(Test()));
}

// The default value is the one with the empty name. An empty name is a prefix of all others, so it
// sorts ahead of "A" though it was set third.
TEST_F(RegistryTest, ValuesComeSortedWithTheDefaultValueFirst) {
  for (const char* name : {"z", "A", "", "m"}) ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), name, 1));
  EXPECT_EQ((Names{"", "A", "m", "z"}), ValueNames(Test()));
}

TEST_F(RegistryTest, ValueSetAgainAfterDeletionKeepsItsPlace) {
  for (const char* name : {"c", "a", "b"}) ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), name, 1));
  EXPECT_EQ((Names{"a", "b", "c"}), ValueNames(Test()));
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteValue(Test(), "a"));
  EXPECT_EQ((Names{"b", "c"}), ValueNames(Test()));
  // Place follows the name and not the time of writing, so "a" comes back ahead of "b" and "c"
  // instead of at the end.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "a", 2));
  EXPECT_EQ((Names{"a", "b", "c"}), ValueNames(Test()));
}

// Folded toward lower case and compared as UTF-16 units: '[' and '_' come
// before letters, U+00D7 before U+00E4, the euro sign (U+20AC) last.
TEST_F(RegistryTest, CollationFoldsTowardLowerCaseOverUnicode) {
  // "Ab" stands after "ab" here, so these 18 names leave 17 entries. Putting "Ab" first would
  // change the spelling that survives, and the sorted list with it.
  const std::vector<std::u16string> created = {u"~", u"_",  u"Z",  u"[",  u"a", u"1",  u"ä",  u"×",  u"€",
                                               u"š", u"e",  u"-",  u" x", u"ab", u"B", u"aa", u"Ab", u"a b"};
  // '[' (0x5B) and '_' (0x5F) lie between 'Z' and 'a', so folding toward upper case would move
  // them behind the letters. Sorting CP1252 bytes would fail too: there the euro sign is 0x80,
  // ahead of U+00D7.
  const std::vector<std::u16string> sorted = {u" x", u"-", u"1", u"[", u"_", u"a", u"a b", u"aa", u"ab",
                                              u"B",  u"e", u"Z", u"~", u"×", u"ä", u"š",   u"€"};
  // The subkeys get a parent of their own because "keys" is itself a subkey of Test() and would
  // otherwise appear in the list. The values can sit on Test() directly.
  Key keys;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "keys", &keys));
  for (const auto& name : created) {
    Make(keys.get(), Ansi(name));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), Ansi(name).c_str(), 1));
  }
  Names expected;
  // Names are read back in the system code page, so the expected ones take the same conversion
  // before they are compared.
  for (const auto& name : sorted) expected.push_back(Ansi(name));
  EXPECT_EQ(expected, SubkeyNames(keys.get()));
  Names expectedValues = expected;  // "Ab" met "ab" and kept its first spelling
  EXPECT_EQ(expectedValues, ValueNames(Test()));
}

// Two spellings, and whether the registry takes them for one name. For a pair that differs, first
// must also sort before second, because KeysOfBothSpellings expects it at the front of the list.
struct NamePair {
  std::u16string first;
  std::u16string second;
  bool same;
};

// GoogleTest finds this by its name and argument type and uses it to show the pair when a test
// fails. The names are turned into UTF-8 so that they can be read in the output.
void PrintTo(const NamePair& pair, std::ostream* out) {
  *out << platform::unicode::Utf16ToUtf8(pair.first) << " / " << platform::unicode::Utf16ToUtf8(pair.second);
}

class NameComparison : public RegistryTest, public ::testing::WithParamInterface<NamePair> {};

// The second write tells the cases apart by its number. For one name it replaces the data, so 2 is
// read through the first spelling; for two names the first still holds 1.
TEST_P(NameComparison, ValuesOfBothSpellings) {
  const std::string first = Ansi(GetParam().first);
  const std::string second = Ansi(GetParam().second);
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), first.c_str(), 1));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), second.c_str(), 2));
  if (GetParam().same) {
    EXPECT_EQ(Names{first}, ValueNames(Test()));  // the first spelling stays
    EXPECT_EQ(2u, GetDword(Test(), first.c_str()));
  } else {
    EXPECT_EQ(2u, ValueNames(Test()).size());
    EXPECT_EQ(1u, GetDword(Test(), first.c_str()));
    EXPECT_EQ(2u, GetDword(Test(), second.c_str()));
  }
}

TEST_P(NameComparison, KeysOfBothSpellings) {
  const std::string first = Ansi(GetParam().first);
  const std::string second = Ansi(GetParam().second);
  Key key;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), first.c_str(), &key, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  // Key::out() closes the first handle before this call, so the disposition shows what the
  // registry holds and not what happens to be open.
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), second.c_str(), &key, &disposition));
  EXPECT_EQ(GetParam().same ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY, disposition);
  EXPECT_EQ(GetParam().same ? 1u : 2u, SubkeyNames(Test()).size());
  // For one name this checks that the first spelling was kept. For two names it relies on their
  // order: "SS" folds to U+0073, before U+00DF, and U+00D7 comes before U+00F7.
  EXPECT_EQ(first, SubkeyNames(Test()).front());
}

// The multiplication and division signs lie 0x20 apart, like the two cases of Ä, so a fold that
// just adds 0x20 in that range would wrongly join them. Ÿ (U+0178) has its small form at U+00FF,
// far from that distance. "SS" and ß stay apart because folding does not turn one character into
// two.
INSTANTIATE_TEST_SUITE_P(Pairs, NameComparison,
                         ::testing::Values(NamePair{u"NAME", u"Name", true}, NamePair{u"MixedCase", u"MIXEDCASE", true},
                                           NamePair{u"Ä", u"ä", true}, NamePair{u"Ð", u"ð", true},
                                           NamePair{u"Š", u"š", true}, NamePair{u"Ÿ", u"ÿ", true},
                                           NamePair{u"Œ", u"œ", true}, NamePair{u"SS", u"ß", false},
                                           NamePair{u"×", u"÷", false}));

TEST_F(RegistryTest, ValueFoundInAnyCaseKeepsFirstSpelling) {
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "NAME", 1));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "Name", 2));
  EXPECT_EQ(2u, GetDword(Test(), "name"));
  EXPECT_EQ(Names{"NAME"}, ValueNames(Test()));
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteValue(Test(), "nAmE"));
  EXPECT_TRUE(ValueNames(Test()).empty());
}

// A handle that has walked a list sees changes made through other handles.
TEST_F(RegistryTest, EnumerationSeesChangesMadeThroughAnotherHandle) {
  for (const char* name : {"a", "c"}) Make(Test(), name);
  Key other;
  // An empty path opens the same key again, which gives a second, independent handle to it.
  ASSERT_EQ(ERROR_SUCCESS, Open(Test(), "", &other));
  // This walk has to come before the changes: a list remembered for the handle would then be out
  // of date and show up in the next comparisons.
  EXPECT_EQ((Names{"a", "c"}), SubkeyNames(Test()));
  Make(other.get(), "b");
  EXPECT_EQ((Names{"a", "b", "c"}), SubkeyNames(Test()));
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteKey(other.get(), "a"));
  EXPECT_EQ((Names{"b", "c"}), SubkeyNames(Test()));

  // The same for values: "x" is listed first, then "w" is written through the other handle and has
  // to appear ahead of it.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "x", 1));
  EXPECT_EQ(Names{"x"}, ValueNames(Test()));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(other.get(), "w", 1));
  EXPECT_EQ((Names{"w", "x"}), ValueNames(Test()));
}

// Index 0 taken again and again while deleting, as a recursive delete does.
TEST_F(RegistryTest, FirstSubkeyFollowsDeletions) {
  for (const char* name : {"k3", "k1", "k2"}) Make(Test(), name);
  std::vector<std::string> seen;
  for (;;) {
    char name[300];
    DWORD length = sizeof name;
    const LONG status = Reg().EnumKey(Test(), 0, name, &length);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, status);
    seen.emplace_back(name);
    ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteKey(Test(), name));
    // Stops the test at a fourth name, should deleted keys keep coming back, where the loop would
    // otherwise have no end.
    ASSERT_LE(seen.size(), 3u);
  }
  EXPECT_EQ((Names{"k1", "k2", "k3"}), seen);
}

TEST_F(RegistryTest, EnumeratedValueCarriesTypeAndData) {
  ASSERT_EQ(ERROR_SUCCESS, SetString(Test(), "Text", "hello"));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(Test(), "Number", 0x01020304));
  char name[32];
  DWORD nameLength = sizeof name;
  DWORD type = 0;
  BYTE data[32];
  DWORD size = sizeof data;
  // Index 1 is "Text", although it was set first, because "Number" sorts ahead of it.
  ASSERT_EQ(ERROR_SUCCESS, Reg().EnumValue(Test(), 1, name, &nameLength, nullptr, &type, data, &size));
  EXPECT_EQ("Text", std::string(name));
  EXPECT_EQ(4u, nameLength);
  EXPECT_EQ(REG_SZ, type);
  // Five letters and the terminator that SetString writes with them. The name's length above
  // leaves its terminator out.
  EXPECT_EQ(6u, size);
  EXPECT_EQ("hello", std::string(reinterpret_cast<char*>(data)));

  // Both lengths are in and out arguments: the last call left 4 and 6 in them, so they are set
  // again before each call.
  nameLength = sizeof name;
  size = 3;
  EXPECT_EQ(ERROR_MORE_DATA, Reg().EnumValue(Test(), 0, name, &nameLength, nullptr, &type, data, &size));
  // When the data does not fit, the size still comes back as the 4 bytes needed, so a caller can
  // retry with enough room.
  EXPECT_EQ(4u, size);
  nameLength = sizeof name;
  size = sizeof data;
  ASSERT_EQ(ERROR_SUCCESS, Reg().EnumValue(Test(), 0, name, &nameLength, nullptr, &type, data, &size));
  EXPECT_EQ("Number", std::string(name));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(4u, size);
  // The number is stored low byte first, so 0x01020304 begins with 0x04 and ends with 0x01.
  EXPECT_EQ(0x04, data[0]);
  EXPECT_EQ(0x01, data[3]);
}

}  // namespace
}  // namespace zx::test
