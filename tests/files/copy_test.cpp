// Copying one file, with and without replacing the target.
#include <gtest/gtest.h>

#include "tests/files/files_test_support.h"

namespace zx::test {
namespace {

TEST_F(FilesTest, CopyReplacesOnlyWhenAsked) {
  WriteFile(At("source"), "new content");
  WriteFile(At("flex.er"), "old");

  // The target exists in other case: the same file.
  EXPECT_FALSE(fs().CopyOneFile(At("source"), At("FLEX.ER"), true));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadFile(At("flex.er")), "old");

  // The same call with the flag off overwrites the old content.
  EXPECT_TRUE(fs().CopyOneFile(At("source"), At("FLEX.ER"), false));
  EXPECT_EQ(ReadFile(At("flex.er")), "new content");
  // One name, in its first spelling: replacing through "FLEX.ER" neither renames the file nor adds
  // a second one.
  EXPECT_EQ(Names(At("flex*")), (std::vector<std::string>{"flex.er"}));

  EXPECT_TRUE(fs().CopyOneFile(At("source"), At("fresh"), true));
  EXPECT_EQ(ReadFile(At("fresh")), "new content");
  // The source survives, so this is a copy and not a move.
  EXPECT_EQ(ReadFile(At("source")), "new content");
}

TEST_F(FilesTest, CopyFailures) {
  WriteFile(At("source"), "abc");
  ASSERT_TRUE(fs().MakeFolder(At("dir")));
  struct Case {
    const char* label;
    std::string from;
    std::string to;
    bool failIfExists;
    DWORD status;
  };
  // Copying a file onto itself gives a status that depends on the flag: when replacing is not
  // allowed the existing target is reported, otherwise the clash between reading and writing one
  // file. "SOURCE" checks that the clash is noticed in another spelling too.
  const Case cases[] = {
      {"source missing", At("nothing"), At("copy"), false, ERROR_FILE_NOT_FOUND},
      {"target folder missing", At("source"), At("nodir\\copy"), false, ERROR_PATH_NOT_FOUND},
      {"onto itself, replacing", At("source"), At("SOURCE"), false, ERROR_SHARING_VIOLATION},
      {"onto itself, not replacing", At("source"), At("source"), true, ERROR_FILE_EXISTS},
      {"target is a folder", At("source"), At("dir"), false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(fs().CopyOneFile(c.from, c.to, c.failIfExists));
    EXPECT_EQ(fs().LastError(), c.status);
  }
  // A copy that emptied its target before checking would have lost the source in the replacing
  // case onto itself.
  EXPECT_EQ(ReadFile(At("source")), "abc");
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(fs().FileExists(At("copy")));
}

TEST_F(FilesTest, CopyRespectsOpenFiles) {
  WriteFile(At("source"), "abc");
  WriteFile(At("target"), "old");
  {
    // Even a reader blocks replacement of the target. The block closes it again, which the last
    // copy here depends on.
    auto reader = fs().OpenRead(At("target"));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(fs().CopyOneFile(At("source"), At("target"), false));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(ReadFile(At("target")), "old");
  {
    // Opening for writing creates "busy". The copy would have to read it, which the open writer
    // forbids.
    auto writer = fs().OpenWrite(At("busy"));
    ASSERT_TRUE(writer);
    EXPECT_FALSE(fs().CopyOneFile(At("busy"), At("copy"), false));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  {
    auto reader = fs().OpenRead(At("source"));  // readers share with the copy
    ASSERT_TRUE(reader);
    EXPECT_TRUE(fs().CopyOneFile(At("source"), At("target"), false));
  }
  EXPECT_EQ(ReadFile(At("target")), "abc");
}

}  // namespace
}  // namespace zx::test
