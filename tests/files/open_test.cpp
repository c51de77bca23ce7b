// Reading and writing whole files, and the sharing between openers.
#include <gtest/gtest.h>

#include <string>

#include "tests/files/files_test_support.h"

namespace zx::test {
namespace {

TEST_F(FilesTest, WritesAndReadsInChunks) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += static_cast<char>('a' + i % 26);
  WriteFile(At("Chunks.bin"), content);

  auto reader = fs().OpenRead(At("CHUNKS.BIN"));  // found without regard to case
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Length(), content.size());
  char buffer[1024];
  std::size_t done = 0;
  std::string back;
  int reads = 0;
  // 3000 bytes arrive as 1024, 1024 and 952. The fourth call succeeds with done at 0, which ends
  // the loop without being counted. A failed read would end it as well, and then the comparison of
  // the content shows the gap.
  while (reader->Read(buffer, sizeof buffer, &done) && done > 0) {
    back.append(buffer, done);
    ++reads;
  }
  EXPECT_EQ(back, content);
  EXPECT_EQ(reads, 3);
  // Reading at the end of the file stays a success with nothing read, however often it is asked.
  EXPECT_TRUE(reader->Read(buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u);
  // The lookup ignores case, but the listing gives the name as it was first written.
  EXPECT_EQ(Names(At("chunks.*")), (std::vector<std::string>{"Chunks.bin"}));
}

// A file opens by its own spelling and by any other case of each part, the
// folder's as well as its own.
TEST_F(FilesTest, FilesOpenByAnySpellingOfTheirPath) {
  ASSERT_TRUE(fs().MakeFolder(At("Sub")));
  WriteFile(At("Sub\\Inner.txt"), "inner");
  // The last spelling ends in a dot, which is dropped from the name as the platform does.
  for (const char* spelling : {"Sub\\Inner.txt", "SUB\\INNER.TXT", "sub\\Inner.txt", "Sub\\inner.txt", "Sub\\Inner.txt."}) {
    SCOPED_TRACE(spelling);
    auto reader = fs().OpenRead(At(spelling));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Length(), 5u);
  }
  // A missing file in a folder that exists and a missing folder are told apart by their status.
  EXPECT_FALSE(fs().OpenRead(At("Sub\\Other.txt")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs().OpenRead(At("Other\\Inner.txt")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, WritingReplacesTheWholeFile) {
  WriteFile(At("file"), "a much longer first content");
  // The second spelling reaches the same file. The new content has 5 characters and the old one
  // 27, so a writer that did not empty the file first would leave 22 old ones behind.
  WriteFile(At("FILE"), "short");
  EXPECT_EQ(ReadFile(At("file")), "short");
  EXPECT_EQ(fs().OpenRead(At("file"))->Length(), 5u);
  // One entry in its first spelling: the second write neither added a file nor renamed the old
  // one.
  EXPECT_EQ(Names(At("file")), (std::vector<std::string>{"file"}));
}

TEST_F(FilesTest, OpeningMissingFiles) {
  EXPECT_FALSE(fs().OpenRead(At("missing")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs().OpenRead(At("nodir\\missing")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Opening for writing makes a new file but not the folder it belongs in.
  EXPECT_FALSE(fs().OpenWrite(At("nodir\\new")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(fs().MakeFolder(At("dir")));
  // A folder is found but cannot be opened as a file, so the status is ERROR_ACCESS_DENIED for
  // reading and writing alike.
  EXPECT_FALSE(fs().OpenRead(At("dir")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(fs().OpenWrite(At("dir")));
  EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesTest, ReadersShareOnlyWithReaders) {
  WriteFile(At("shared"), "content");
  {
    // Both readers stay open up to the end of the block, so the writer below meets them and is
    // refused.
    auto first = fs().OpenRead(At("shared"));
    auto second = fs().OpenRead(At("SHARED"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(fs().OpenWrite(At("shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(ReadFile(At("shared")), "content");  // the refused writer emptied nothing
  {
    auto writer = fs().OpenWrite(At("shared"));
    ASSERT_TRUE(writer);
    // A writer shuts out readers and other writers alike, whatever spelling they use.
    EXPECT_FALSE(fs().OpenRead(At("shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(fs().OpenWrite(At("Shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_TRUE(writer->Write("new", 3));
    // Finish comes before the writer is destroyed, and the block ends before the content is read
    // back, since a writer still open would refuse the reader.
    ASSERT_TRUE(writer->Finish());
  }
  EXPECT_EQ(ReadFile(At("shared")), "new");
}

}  // namespace
}  // namespace zx::test
