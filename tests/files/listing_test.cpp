// Listing a folder with a wildcard pattern: which names match, "." and ".."
// in front, the rest in the order the platform gives here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/strings.h"
#include "tests/files/files_test_support.h"

namespace zx::test {
namespace {

using NameList = std::vector<std::string>;

class ListingTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Each file holds its own name as content. The names are chosen for the patterns below:
    // several dots, no dot, a leading dot, and near twins such as flex, flexer and flex.erx.
    for (const char* name : {"zeta.txt", "Alpha.dat", "flex", "FLEX.ER", "beta", "_under", "10.x", "9.x", "flex.erx",
                             "flexer", "a.b.c", "noext", "Mixed.Case.TXT", "~tilde", ".hidden"})
      WriteFile(At(name), name);
    ASSERT_TRUE(fs().MakeFolder(At("subdir")));
  }
};

TEST_F(ListingTest, EverythingWithDotsFirst) {
  // The order is that of the upper-cased names, character by character: "10.x" comes before "9.x",
  // and "_under" after "zeta.txt" because '_' (0x5F) follows 'Z' (0x5A), though it precedes 'a'
  // (0x61).
  const NameList all = {".",    "..",     ".hidden",        "10.x",  "9.x",    "a.b.c",    "Alpha.dat",
                     "beta", "flex",   "FLEX.ER",        "flex.erx", "flexer", "Mixed.Case.TXT", "noext",
                     "subdir", "zeta.txt", "_under",     "~tilde"};
  // "*.*" takes in names without a dot too, such as "beta", so it equals "*".
  EXPECT_EQ(Names(At("*.*")), all);
  EXPECT_EQ(Names(At("*")), all);
  // A listing that found names ends with this status; one that found none leaves a different one,
  // checked in the next test.
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
}

TEST_F(ListingTest, Patterns) {
  struct Case {
    const char* pattern;
    NameList names;
  };
  const Case cases[] = {
      {"flex.*", {"flex", "FLEX.ER", "flex.erx"}},
      {"FLEX.*", {"flex", "FLEX.ER", "flex.erx"}},
      {"flex*", {"flex", "FLEX.ER", "flex.erx", "flexer"}},
      {"flex", {"flex"}},
      {"FLEX", {"flex"}},
      {"*.er", {"FLEX.ER"}},
      {"*.ER", {"FLEX.ER"}},
      {"flex.e?", {"FLEX.ER"}},
      {"flex.???", {"flex.erx"}},
      {"flex.", {"flex"}},
      {".*", {".", "..", ".hidden"}},
      {"*x", {"10.x", "9.x", "flex", "flex.erx"}},
      {"a.*", {"a.b.c"}},
      {"a.b.*", {"a.b.c"}},
      {"*.c", {"a.b.c"}},
      {"mixed.case.txt", {"Mixed.Case.TXT"}},
      {"nomatch*", {}},
      {"missing.file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Names(At(c.pattern)), c.names);
    // The folder exists and nothing in it matches, hence ERROR_FILE_NOT_FOUND; a missing folder
    // gives ERROR_PATH_NOT_FOUND instead.
    if (c.names.empty()) {
      EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
  }
}

TEST_F(FilesTest, NonAsciiNamesMatchWithoutRegardToCase) {
  const std::string upper = platform::FromUtf16(u"ÄPFEL.TXT");
  const std::string lower = platform::FromUtf16(u"äpfel.txt");
  WriteFile(At(platform::FromUtf16(u"Äpfel.txt")), "fruit");
  // The pattern is in lower case, yet the name comes back in the spelling the file was made with.
  EXPECT_EQ(Names(At(platform::FromUtf16(u"äpfel.*"))), NameList{platform::FromUtf16(u"Äpfel.txt")});
  EXPECT_EQ(ReadFile(At(upper)), "fruit");
  EXPECT_EQ(ReadFile(At(lower)), "fruit");
  // Both spellings name the one file, so the copy finds its target already there and is refused.
  EXPECT_FALSE(fs().CopyOneFile(At(lower), At(upper), true));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

TEST_F(ListingTest, EntriesCarryTheirPathAndKind) {
  const std::vector<platform::FolderEntry> entries = fs().ListFolder(At("*.*"));
  // Without this a listing that came back empty would pass the loop below unchecked.
  ASSERT_GE(entries.size(), 3u);
  for (const platform::FolderEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.fullPath, At(entry.name));
    const bool folder = entry.name == "." || entry.name == ".." || entry.name == "subdir";
    EXPECT_EQ(entry.isFolder, folder);
  }
  // A folder named without a wildcard is listed as itself.
  const std::vector<platform::FolderEntry> itself = fs().ListFolder(At("subdir"));
  ASSERT_EQ(itself.size(), 1u);
  EXPECT_EQ(itself[0].name, "subdir");
  EXPECT_TRUE(itself[0].isFolder);
}

TEST_F(ListingTest, EmptyMissingAndRootFolders) {
  // An empty folder still lists its two dot entries, so an empty result means that the folder
  // itself was not found.
  EXPECT_EQ(Names(At("subdir\\*.*")), (NameList{".", ".."}));
  EXPECT_EQ(Names(At("nodir\\*.*")), NameList{});
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(Names(At("flex\\*.*")), NameList{});  // a file is no folder

  // No "." or ".." at the root of a drive.
  const std::string name = "zx-files-root-" + RunName() + ".txt";
  WriteFile("C:\\" + name, "x");
  const NameList root = Names("C:\\*");
  // The root may hold other files as well, so single names are looked for instead of comparing the
  // whole list.
  EXPECT_NE(std::find(root.begin(), root.end(), name), root.end());
  EXPECT_EQ(std::find(root.begin(), root.end(), "."), root.end());
  EXPECT_EQ(std::find(root.begin(), root.end(), ".."), root.end());
  EXPECT_TRUE(fs().RemoveFile("C:\\" + name));
}

}  // namespace
}  // namespace zx::test
