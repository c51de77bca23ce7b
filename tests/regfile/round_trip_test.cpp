// Registry files through the build's real registry: a file written by the
// platform's editor loads and exports back byte for byte, and an import
// changes exactly what the file says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/regfile/regfile_test_util.h"
#include "tests/support/sandbox.h"
#include "tools/regfile/reg_file.h"

namespace zx::regfile::test {
namespace {

// Each test starts from FreshMachine, sends registry text through ImportRegBytes or ImportRegFile
// into the registry that platform::SystemRegistry() returns, and looks at the outcome there. Whole
// trees are compared as the bytes ExportBytes gives, while single values and keys are asked for
// with ReadValue and KeyExists. Text wrapped in Utf16File enters as a UTF-16LE file, and bare
// JoinLines text under REGEDIT4 as a plain one, so both decodings are used. Expected exports are
// spelled out down to the blank lines, because the comparison is of bytes.
class RegRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { zx::test::FreshMachine(); }

  // The ASSERT returns from this helper only: after a failed import the calling test still runs
  // its remaining checks, so the first failure reported is the one to read.
  static void Import(const std::string& bytes) {
    RegError error;
    ASSERT_TRUE(ImportRegBytes(platform::SystemRegistry(), bytes, &error)) << Describe(error);
  }
};

// wine_export.reg is what Wine's regedit /E wrote after regedit /S of
// wine_seed.reg (the live test checks that it still does).
TEST_F(RegRoundTrip, TheEditorsExportLoadsAndExportsBackEqual) {
  const std::string editorExport = FixtureBytes("wine_export.reg");
  Import(editorExport);
  EXPECT_EQ(ExportBytes(kSeedKey), editorExport);
}

TEST_F(RegRoundTrip, TheSeedFileLeavesWhatTheEditorLeaves) {
  // The seed has deletions, short dword forms and upper-case digits: the
  // export shows that the import did what the editor did with them.
  Import(FixtureBytes("wine_seed.reg"));
  EXPECT_EQ(ExportBytes(kSeedKey), FixtureBytes("wine_export.reg"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZexedbaseRegfile\\Gone"));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, "Software\\ZexedbaseRegfile\\Nested", "Dropped").exists);
}

TEST_F(RegRoundTrip, ValuesAreStoredThroughTheAnsiCallsAsTheFileSays) {
  // In this UTF-16 format hex(2) and hex(7) list UTF-16LE units, while the ANSI calls store one
  // byte for each of these characters. The eight bytes listed for Path therefore come back as the
  // four bytes "%W%" and its NUL. Plain hex is not text and keeps its two bytes as they are.
  Import(Utf16File(JoinLines({
      "Windows Registry Editor Version 5.00",
      "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO]",
      "\"Name\"=\"System\"",
      "\"Number\"=dword:00001234",
      "\"Path\"=hex(2):25,00,57,00,25,00,00,00",
      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00",
      "\"Blob\"=hex:de,ad",
  })));
  const std::string key = "Software\\Corvane\\Zerode6DO";
  // Data with NULs inside or at the end is built with an explicit length, since a string made from
  // a bare literal would stop at the first one. The number is stored low byte first: 0x00001234
  // reads back as 34 12 00 00.
  const struct {
    const char* name;
    DWORD type;
    std::string data;
  } expected[] = {
      {"Name", REG_SZ, std::string("System\0", 7)},
      {"Number", REG_DWORD, std::string("\x34\x12\0\0", 4)},
      {"Path", REG_EXPAND_SZ, std::string("%W%\0", 4)},
      {"List", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"Blob", REG_BINARY, "\xde\xad"},
  };
  for (const auto& e : expected) {
    const StoredValue value = ReadValue(HKEY_LOCAL_MACHINE, key, e.name);
    ASSERT_TRUE(value.exists) << e.name;
    EXPECT_EQ(value.type, e.type) << e.name;
    EXPECT_EQ(value.data, e.data) << e.name;
  }
}

TEST_F(RegRoundTrip, KeyDeletionRemovesTheWholeSubtreeAndNothingBeside) {
  // "Doomed sibling" begins with the whole name of the doomed key, so a deletion that matched
  // paths by prefix alone would take it too. The branch A\B\C makes the deletion go several levels
  // down, and A2 gives the key a second child.
  Import(Utf16File(JoinLines({
      "Windows Registry Editor Version 5.00",
      "[HKEY_CURRENT_USER\\Software\\Z\\Doomed\\A\\B\\C]",
      "\"deep\"=\"1\"",
      "[HKEY_CURRENT_USER\\Software\\Z\\Doomed\\A2]",
      "@=\"x\"",
      "[HKEY_CURRENT_USER\\Software\\Z\\Doomed]",
      "\"top\"=dword:1",
      "[HKEY_CURRENT_USER\\Software\\Z\\Doomed sibling]",
      "\"keep\"=\"1\"",
  })));
  // Deleting a key or a value that does not exist counts as success, since Import asserts that the
  // whole file is accepted.
  Import(JoinLines({
      "REGEDIT4",
      "[-HKEY_CURRENT_USER\\Software\\Z\\Doomed]",
      "[-HKEY_CURRENT_USER\\Software\\Z\\Never there\\Below]",
      "[HKEY_CURRENT_USER\\Software\\Z\\Doomed sibling]",
      "\"keep\"=-",
      "\"never there\"=-",
  }));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Z\\Doomed"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Z\\Doomed sibling"));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, "Software\\Z\\Doomed sibling", "keep").exists);
  // Deleting a path below a missing key must not create that parent on the way.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Z\\Never there"));
}

TEST_F(RegRoundTrip, AMalformedFileChangesNothing) {
  Import(FixtureBytes("wine_export.reg"));
  const std::string before = ExportBytes(kSeedKey);
  // Every kind of change before the bad line, which is the last one.
  const std::string bad = Utf16File(JoinLines({
      "Windows Registry Editor Version 5.00",
      "[-HKEY_CURRENT_USER\\Software\\ZexedbaseRegfile\\Nested]",
      "[HKEY_CURRENT_USER\\Software\\ZexedbaseRegfile]",
      "\"Text\"=\"changed\"",
      "\"Number\"=-",
      "[HKEY_CURRENT_USER\\Software\\ZexedbaseRegfile\\New]",
      "\"v\"=hex:01,02,\\",
      "  03",
      "\"w\"=dword:123456789",
  }));
  RegError error;
  EXPECT_FALSE(ImportRegBytes(platform::SystemRegistry(), bad, &error));
  EXPECT_EQ(error.line, 9) << Describe(error);
  EXPECT_EQ(ExportBytes(kSeedKey), before);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZexedbaseRegfile\\New"));
}

TEST_F(RegRoundTrip, ExportWritesOddDataSoThatNothingIsLost) {
  platform::Registry& registry = platform::SystemRegistry();
  HKEY key = nullptr;
  // The values are set directly through the registry, so their odd sizes do not depend on what the
  // importer accepts.
  ASSERT_EQ(registry.CreateKey(HKEY_CURRENT_USER, "Software\\Odd", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE cut[] = {'a', 0, 'b', 0};  // a NUL inside: quotes would end at "a"
  const BYTE shortNumber[] = {1, 2};    // not four bytes: dword: would invent two
  EXPECT_EQ(registry.SetValue(key, "cut", 0, REG_SZ, cut, sizeof cut), ERROR_SUCCESS);
  EXPECT_EQ(registry.SetValue(key, "short", 0, REG_DWORD, shortNumber, sizeof shortNumber), ERROR_SUCCESS);
  registry.CloseKey(key);

  // The string type is widened in the hex form too: the four stored bytes of "cut" become four
  // UTF-16 units, eight bytes in hex(1). The number is not text, so its two bytes go out unchanged
  // in hex(4).
  const std::string expected = Utf16File(JoinLines({
      "Windows Registry Editor Version 5.00",
      "",
      "[HKEY_CURRENT_USER\\Software\\Odd]",
      "\"cut\"=hex(1):61,00,00,00,62,00,00,00",
      "\"short\"=hex(4):01,02",
      "",
  }));
  EXPECT_EQ(ExportBytes("HKEY_CURRENT_USER\\Software\\Odd"), expected);
  // And back: the same bytes again.
  Import(expected);
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\Odd", "cut").data, std::string("a\0b\0", 4));
  EXPECT_EQ(ReadValue(HKEY_CURRENT_USER, "Software\\Odd", "short").data, "\x01\x02");
}

TEST_F(RegRoundTrip, ExportNamesTheKeyAsGivenWithTheRootSpelledOut) {
  // Only Child is named here; Named comes into being as its parent and has no values, so its
  // exported section is a bare header.
  Import(JoinLines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Named\\Child]"}));
  const std::string expected = Utf16File(JoinLines({
      "Windows Registry Editor Version 5.00",
      "",
      "[HKEY_CURRENT_USER\\software\\named]",
      "",
      "[HKEY_CURRENT_USER\\software\\named\\Child]",
      "",
  }));
  // The root is written in capitals and the trailing backslash dropped, while "software\named"
  // keeps the case of the argument rather than the stored one. Child, found by the walk, keeps its
  // stored case.
  EXPECT_EQ(ExportBytes("hkey_current_user\\software\\named\\"), expected);
}

TEST_F(RegRoundTrip, ExportRefusesAMissingKeyAndAnUnknownRoot) {
  // A full root with a missing key, a shortened root name and a path with no root each fail, and
  // each must fill in a message.
  for (const char* key : {"HKEY_CURRENT_USER\\Software\\Missing", "HKCU\\Software", "Software\\X"}) {
    std::string bytes;
    RegError error;
    EXPECT_FALSE(ExportRegBytes(platform::SystemRegistry(), key, &bytes, &error)) << key;
    EXPECT_FALSE(error.message.empty()) << key;
  }
}

// Export walks the tree without recursion: a tree as deep as the registry
// holds goes out whole, each key after the one above it.
TEST_F(RegRoundTrip, ATreeAsDeepAsTheRegistryHoldsExportsWhole) {
  std::vector<std::string> file = {"Windows Registry Editor Version 5.00"};
  // The seed key has no section in the imported file but heads the export, as the parent made for
  // the first deeper key.
  std::vector<std::string> expected = {"Windows Registry Editor Version 5.00", "", std::string("[") + kSeedKey + "]", ""};
  std::string key = kSeedKey;  // two levels below its root
  // The first key added is at depth 3 and the last exactly at kMaxKeyDepth, the deepest still
  // accepted. Each stores its own depth, so a skipped or misplaced level changes the text; depth
  // 10, for instance, is written as 0000000a.
  for (unsigned depth = 3; depth <= platform::kMaxKeyDepth; ++depth) {
    key += "\\d";
    char number[16];
    std::snprintf(number, sizeof number, "%08x", depth);
    file.insert(file.end(), {"[" + key + "]", std::string("\"depth\"=dword:") + number});
    expected.insert(expected.end(), {"[" + key + "]", std::string("\"depth\"=dword:") + number, ""});
  }
  Import(Utf16File(JoinLines(file)));
  // Compared inside EXPECT_TRUE, so a mismatch does not print two very long texts, in which each
  // path repeats all the levels above it.
  EXPECT_TRUE(ExportBytes(kSeedKey) == Utf16File(JoinLines(expected)));
}

TEST_F(RegRoundTrip, ExportAndImportThroughFiles) {
  RegError error;
  ASSERT_TRUE(ImportRegFile(zx::test::SourcePath("tests\\data\\regfile\\wine_export.reg"), &error))
      << Describe(error);
  const std::string path = zx::test::ScratchFolder() + "\\exported.reg";
  ASSERT_TRUE(ExportRegFile(kSeedKey, path, &error)) << Describe(error);
  Import(JoinLines({"REGEDIT4", std::string("[-") + kSeedKey + "]"}));
  // The key has to be gone before the exported file is loaded, or the final comparison could pass
  // on data left from the first import.
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\ZexedbaseRegfile"));

  ASSERT_TRUE(ImportRegFile(path, &error)) << Describe(error);
  EXPECT_EQ(ExportBytes(kSeedKey), FixtureBytes("wine_export.reg"));

  EXPECT_FALSE(ImportRegFile(zx::test::ScratchFolder() + "\\missing.reg", &error));
  EXPECT_EQ(error.line, 0);
  EXPECT_NE(error.message.find("missing.reg"), std::string::npos) << error.message;
}

}  // namespace
}  // namespace zx::regfile::test
