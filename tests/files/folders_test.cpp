// Making and removing folders and files, with the platform's statuses.
#include <gtest/gtest.h>

#include "tests/files/files_test_support.h"

namespace zx::test {
namespace {

TEST_F(FilesTest, MakeFolder) {
  EXPECT_TRUE(fs().MakeFolder(At("new")));
  EXPECT_TRUE(fs().FolderExists(At("new")));
  EXPECT_TRUE(fs().FolderExists(At("NEW")));

  struct Case {
    const char* path;
    DWORD status;
  };
  // A plain file whose name the cases below use both as the new folder's name and as its parent.
  WriteFile(At("file"), "x");
  // A taken name answers ERROR_ALREADY_EXISTS in any case of letters, whether a folder or a file
  // holds it. A parent that is missing or is a file answers ERROR_PATH_NOT_FOUND, because
  // MakeFolder makes one level and no parents.
  for (const Case& c : {Case{"new", ERROR_ALREADY_EXISTS}, Case{"New", ERROR_ALREADY_EXISTS},
                        Case{"file", ERROR_ALREADY_EXISTS}, Case{"missing\\child", ERROR_PATH_NOT_FOUND},
                        Case{"missing\\two\\levels", ERROR_PATH_NOT_FOUND}, Case{"file\\child", ERROR_PATH_NOT_FOUND}}) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(fs().MakeFolder(At(c.path)));
    // The status is read straight after the failing call, before another call of the file layer
    // can replace it.
    EXPECT_EQ(fs().LastError(), c.status);
  }
  EXPECT_FALSE(fs().MakeFolder(""));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // A backslash at the end adds no further level, and a forward slash separates parts just as a
  // backslash does.
  EXPECT_TRUE(fs().MakeFolder(At("trailing\\")));
  EXPECT_TRUE(fs().FolderExists(At("trailing")));
  EXPECT_TRUE(fs().MakeFolder(folder_ + "/slashes"));
  EXPECT_TRUE(fs().FolderExists(At("slashes")));
}

TEST_F(FilesTest, RemoveFolder) {
  ASSERT_TRUE(fs().MakeFolder(At("full")));
  WriteFile(At("full\\f.txt"), "x");
  // A folder with anything in it is refused and left as it was; the file here and the subfolder
  // below count alike.
  EXPECT_FALSE(fs().RemoveFolder(At("full")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(fs().FolderExists(At("full")));

  ASSERT_TRUE(fs().MakeFolder(At("nested")));
  ASSERT_TRUE(fs().MakeFolder(At("nested\\inner")));
  EXPECT_FALSE(fs().RemoveFolder(At("nested")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));

  // The status tells which part is absent: the last one gives ERROR_FILE_NOT_FOUND, a parent gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(fs().RemoveFolder(At("missing")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs().RemoveFolder(At("missing\\deeper")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The path exists but names a file, which has a status of its own.
  EXPECT_FALSE(fs().RemoveFolder(At("full\\f.txt")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_DIRECTORY));

  // The inner folder has to go first; only then is the outer one empty and removable.
  EXPECT_TRUE(fs().RemoveFolder(At("NESTED\\INNER")));
  EXPECT_TRUE(fs().RemoveFolder(At("nested")));
  EXPECT_FALSE(fs().FolderExists(At("nested")));
}

TEST_F(FilesTest, RemoveFile) {
  WriteFile(At("Doomed.txt"), "x");
  EXPECT_TRUE(fs().FileExists(At("doomed.TXT")));
  EXPECT_TRUE(fs().RemoveFile(At("doomed.txt")));
  EXPECT_FALSE(fs().FileExists(At("Doomed.txt")));

  EXPECT_FALSE(fs().RemoveFile(At("Doomed.txt")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs().RemoveFile(At("missing\\f.txt")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(fs().MakeFolder(At("dir")));
  // The counterpart of removing a file as a folder: here the answer is ERROR_ACCESS_DENIED, and
  // the folder stays.
  EXPECT_FALSE(fs().RemoveFile(At("dir")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fs().FileExists(At("dir")));
  EXPECT_TRUE(fs().FolderExists(At("dir")));

  WriteFile(At("open.txt"), "x");
  {
    auto reader = fs().OpenRead(At("open.txt"));
    ASSERT_TRUE(reader);
    // An open reader blocks the removal. The end of the block destroys the reader, after which the
    // same call succeeds.
    EXPECT_FALSE(fs().RemoveFile(At("open.txt")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_TRUE(fs().RemoveFile(At("open.txt")));
}

TEST_F(FilesTest, DotDotNeverLeavesTheDrive) {
  // "C:\..\..\x" is "C:\x", as the platform reads it.
  const std::string name = "zx-files-dotdot-" + RunName() + ".txt";
  WriteFile("C:\\..\\..\\..\\" + name, "inside");
  EXPECT_TRUE(fs().FileExists("C:\\" + name));
  EXPECT_EQ(ReadFile("C:\\" + name), "inside");
  // The first ".." cancels "sub", which nothing here creates, and the second has no level left to
  // climb, so the path is again the file in the root.
  EXPECT_TRUE(fs().RemoveFile("C:\\sub\\..\\..\\" + name));
  EXPECT_FALSE(fs().FileExists("C:\\" + name));
}

}  // namespace
}  // namespace zx::test
