/*
 * Checks the records that Catalogue::Load() builds from registry keys: the system base at index 0,
 * then the bases under HKEY_LOCAL_MACHINE, then those under HKEY_CURRENT_USER. Apart from the test
 * of a missing system base, each test seeds its keys first, loads a catalogue made for it and
 * compares names, paths, keys and flags with what it seeded. The later tests spoil the seeded keys
 * on purpose, with a commit mark taken away, one identifier under both roots, a value of an odd
 * type or malformed numbers, and pin down what is then listed and that skipping or defaulting is
 * no failure.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/registry_seed.h"

namespace zx::catalogue {
namespace {

using test::DirectionSeed;

// The identifiers sort in the order 1, 2, 3, so a test that seeds them in another order can tell
// enumeration order from creation order.
const char* kPublicA = "{11111111-1111-1111-1111-111111111111}";
const char* kPublicB = "{22222222-2222-2222-2222-222222222222}";
const char* kPrivate = "{33333333-3333-3333-3333-333333333333}";
// The same path serves both roots; the root a base is found under makes it public or private.
const char* kBasesKey = "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases";

class LoadingTest : public test::MachineTest {
 protected:
  // Call it after seeding: the registry is read here, into a new catalogue each time, so no record
  // is carried over from an earlier load.
  Catalogue Loaded() {
    Catalogue catalogue;
    catalogue.Load();
    return catalogue;
  }
};

// Nothing is seeded here, yet the record exists with its flags and key set and its texts empty:
// index 0 belongs to the system base even when that base is missing.
TEST_F(LoadingTest, MissingSystemBaseStillGivesElementZero) {
  const Catalogue catalogue = Loaded();
  ASSERT_EQ(catalogue.bases.size(), 1u);
  const BaseRecord& system = catalogue.bases[0];
  EXPECT_EQ(system.isDefault, 1);
  EXPECT_EQ(system.isPublic, 1);
  EXPECT_EQ(system.regKey, "Software\\Corvane\\Zerode6DO");
  EXPECT_TRUE(system.name.empty());
  EXPECT_TRUE(system.basePath.empty());
  EXPECT_EQ(system.directions.size(), 0u);
}

TEST_F(LoadingTest, SystemBaseWithItsDirections) {
  // The identifiers are hexadecimal with or without "0x": "1A" is 16 + 10 = 26 and "0x1b" is 27.
  // The first direction is seeded with NeedRebuild 3 so that the 0 expected below proves the value
  // was ignored.
  test::SeedSystemBase("System", "C:\\Zexed\\System", "C:\\Zexed\\System\\Flex",
                       {{"1", "English-Russian", "er", "1A", "gendict.er", 3}, {"2", "Russian-English", "re", "0x1b", "", -1}});
  const Catalogue catalogue = Loaded();
  ASSERT_EQ(catalogue.bases.size(), 1u);
  const BaseRecord& system = catalogue.bases[0];
  EXPECT_EQ(system.name, "System");
  EXPECT_EQ(system.basePath, "C:\\Zexed\\System");
  EXPECT_EQ(system.systemPath, "C:\\Zexed\\System\\Flex");
  EXPECT_TRUE(system.uuid.empty());
  ASSERT_EQ(system.directions.size(), 2u);
  const DirectionRecord& er = system.directions[0];
  EXPECT_EQ(er.name, "English-Russian");
  EXPECT_EQ(er.dirId, 26);
  EXPECT_EQ(er.prefix, "er");
  EXPECT_EQ(er.genDict, "gendict.er");
  // Joined from the base path, the prefix and a closing backslash; the system path, which ends in
  // "Flex", takes no part in it.
  EXPECT_EQ(er.path, "C:\\Zexed\\System\\er\\");
  EXPECT_EQ(er.regKey, "Software\\Corvane\\Zerode6DO\\Directions\\1");
  EXPECT_EQ(er.needRebuild, 0) << "the system base's NeedRebuild is not read";
  EXPECT_EQ(system.directions[1].dirId, 27);
  EXPECT_TRUE(system.directions[1].genDict.empty());
}

TEST_F(LoadingTest, PublicThenPrivateBasesInEnumerationOrder) {
  test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {});
  // Created out of order: enumeration order decides.
  test::SeedBase(true, kPublicB, "Second", "C:\\B\\b", {});
  // Seeded between the two public bases and still expected last, since private bases follow the
  // public ones whatever the order of creation.
  test::SeedBase(false, kPrivate, "First", "D:\\B", {{"d", "Dir", "enru", "5", "g", 7}});
  test::SeedBase(true, kPublicA, "First", "C:\\B\\a", {});
  const Catalogue catalogue = Loaded();
  ASSERT_EQ(catalogue.bases.size(), 4u);
  EXPECT_EQ(catalogue.bases[1].uuid, kPublicA);
  EXPECT_EQ(catalogue.bases[2].uuid, kPublicB);
  const BaseRecord& privateBase = catalogue.bases[3];
  EXPECT_EQ(privateBase.uuid, kPrivate);
  EXPECT_EQ(privateBase.name, "First") << "names need not be unique";
  EXPECT_EQ(privateBase.isPublic, 0);
  EXPECT_TRUE(privateBase.owner.empty());
  // For a public or private base regKey names the "Directions" key itself, so a direction's key is
  // regKey plus its subkey. The system base's regKey stops one level higher, and its directions
  // add "\\Directions\\" themselves.
  EXPECT_EQ(privateBase.regKey, std::string(kBasesKey) + "\\" + kPrivate + "\\Directions");
  ASSERT_EQ(privateBase.directions.size(), 1u);
  EXPECT_EQ(privateBase.directions[0].path, "D:\\B\\enru\\");
  // Unlike in the system base, NeedRebuild is read here.
  EXPECT_EQ(privateBase.directions[0].needRebuild, 7);
  EXPECT_EQ(privateBase.directions[0].regKey, privateBase.regKey + "\\d");
  EXPECT_EQ(catalogue.bases[1].isPublic, 1);
  EXPECT_EQ(catalogue.bases[1].isDefault, 0);
}

// A base and a direction each have one commit mark, written last when they
// are made and deleted first when they go ("EdBasePath" of the base's
// "Directions" key, "Prefix" of the direction's key): what lacks it was left
// half made or half removed, and is not listed.
TEST_F(LoadingTest, OnlyWholeBasesAndDirectionsAreListed) {
  test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {});
  // Only the name is written, so there is no "Directions" key and no mark in it.
  test::SetString(HKEY_LOCAL_MACHINE, std::string(kBasesKey) + "\\" + kPublicA, "NAME", "Bare");
  test::SeedBase(true, kPublicB, "Marked", "C:\\B\\b",
                 {{"whole", "Whole", "wh", "1A", "g", 0}, {"cut", "Cut", "cu", "1B", "g", 0}});
  const std::string directions = std::string(kBasesKey) + "\\" + kPublicB + "\\Directions";
  // "cut" keeps its name and identifier and loses just the mark, while "empty" has no values at
  // all; both must be passed over.
  test::DeleteValue(HKEY_LOCAL_MACHINE, directions + "\\cut", "Prefix");
  test::CreateKey(HKEY_LOCAL_MACHINE, directions + "\\empty");
  // A private base whose mark is there but empty.
  test::SeedBase(false, kPrivate, "Empty mark", "", {});
  const Catalogue catalogue = Loaded();
  // The system base and kPublicB: the bare public base and the private one with the empty mark are
  // gone.
  ASSERT_EQ(catalogue.bases.size(), 2u);
  EXPECT_EQ(catalogue.bases[1].uuid, kPublicB);
  ASSERT_EQ(catalogue.bases[1].directions.size(), 1u);
  EXPECT_EQ(catalogue.bases[1].directions[0].name, "Whole");
  // Leaving out half made entries is ordinary loading, not a failure to be reported.
  EXPECT_EQ(catalogue.Failure().status, S_OK);
}

TEST_F(LoadingTest, ABaseUnderBothRootsIsListedOnce) {
  test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {});
  struct Case {
    const char* what;
    bool publicWhole;
    bool privateWhole;
    int listedPublic;  // -1: not listed
  } cases[] = {
      {"both whole: the machine-wide one", true, true, 1},
      {"only the private one whole", false, true, 0},
      {"only the public one whole", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both trees go before each case, so that no key of the case before can decide this one.
    test::DeleteTree(HKEY_LOCAL_MACHINE, kBasesKey);
    test::DeleteTree(HKEY_CURRENT_USER, kBasesKey);
    test::SeedBase(true, kPublicA, "Public copy", "C:\\B\\a", {{"d", "Dir", "pa", "1", "g", 0}});
    // The identifier in lower case: identifiers compare without regard to case.
    std::string lower = kPublicA;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    test::SeedBase(false, lower, "Private copy", "C:\\B\\a", {});
    // The copy is seeded whole and then loses its mark alone; its name stays, which shows that the
    // mark decides which copy is listed.
    if (!c.publicWhole)
      test::DeleteValue(HKEY_LOCAL_MACHINE, std::string(kBasesKey) + "\\" + kPublicA + "\\Directions", "EdBasePath");
    if (!c.privateWhole)
      test::DeleteValue(HKEY_CURRENT_USER, std::string(kBasesKey) + "\\" + lower + "\\Directions", "EdBasePath");
    const Catalogue catalogue = Loaded();
    // The system base plus one copy, never both.
    ASSERT_EQ(catalogue.bases.size(), 2u);
    EXPECT_EQ(catalogue.bases[1].isPublic, c.listedPublic);
    EXPECT_EQ(catalogue.bases[1].name, c.listedPublic ? "Public copy" : "Private copy");
  }
}

// Values for which the registry layer defines a default read as that
// default; they are no failure to read the catalogue, and edits go on.
TEST_F(LoadingTest, ValuesTheLayerReadsAsDefaultsAreNoReadFailure) {
  test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {});
  const std::string direction = std::string(kBasesKey) + "\\" + kPublicA + "\\Directions\\d";
  struct Case {
    const char* what;
    DWORD type;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a REG_QWORD", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"a REG_SZ true", REG_SZ, {'t', 'r', 'u', 'e', 0}},
      {"a long REG_BINARY", REG_BINARY, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SeedBase(true, kPublicA, "Flagged", "C:\\B", {{"d", "Dir", "pa", "1", "g", 0}});
    // Replaces the number seeded just above with raw bytes under another type. None of these byte
    // rows is all zero, so the 0 expected below is the default and not the stored content.
    test::SetBinary(HKEY_LOCAL_MACHINE, direction, "NeedRebuild", c.bytes, c.type);
    const Catalogue catalogue = Loaded();
    EXPECT_EQ(catalogue.Failure().status, S_OK);
    ASSERT_EQ(catalogue.bases.size(), 2u);
    ASSERT_EQ(catalogue.bases[1].directions.size(), 1u);
    EXPECT_EQ(catalogue.bases[1].directions[0].needRebuild, 0);
  }
}

// Parsing skips leading blanks, takes a sign and stops at the first character that is no digit:
// "1ag" gives 26, "  -1a" gives -26, and "zz" or "0x" without digits give 0. Values beyond 32 bits
// are clamped: "7fffffff1" to 2147483647, and "-80000001", one below the minimum, to INT32_MIN.
TEST_F(LoadingTest, DirectionIdentifiersAreHexadecimalText) {
  struct Case {
    const char* text;
    std::int32_t dirId;
  } cases[] = {{"1A", 26},        {"0x1a", 26}, {"zz", 0}, {"  -1a", -26}, {"7fffffff1", 2147483647},
               {"-80000001", INT32_MIN}, {"1ag", 26}, {"0x", 0}};
  std::vector<DirectionSeed> directions;
  // The subkeys run from "d0" to "d7", so enumeration order equals the order of the table and
  // index i matches on both sides. With more than ten cases "d10" would sort before "d2" and the
  // pairing would break.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    directions.push_back({"d" + std::to_string(i), "n", "p", cases[i].text, "", -1});
  test::SeedBase(true, kPublicA, "Ids", "C:\\B", directions);
  const Catalogue catalogue = Loaded();
  ASSERT_EQ(catalogue.bases.size(), 2u);
  ASSERT_EQ(catalogue.bases[1].directions.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(catalogue.bases[1].directions[i].dirId, cases[i].dirId) << cases[i].text;
}

}  // namespace
}  // namespace zx::catalogue
