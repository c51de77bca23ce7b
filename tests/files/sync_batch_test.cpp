// Files written while a SyncBatch lives: whole when it flushes, and a flush
// that cannot reach one of them is the batch's failure, never a success.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/files/files_test_support.h"

namespace zx::test {
namespace {

std::string ContentOf(int file) { return "file " + std::to_string(file) + std::string(file % 7 * 100, 'x'); }

// Enough files in one folder for a batch to flush some of them before its
// Flush, written again under another case, one removed before the Flush.
TEST_F(FilesTest, FilesWrittenInABatchAreWholeAfterItsFlush) {
  ASSERT_TRUE(fs().MakeFolder(At("Many")));
  ASSERT_TRUE(fs().MakeFolder(At("Few")));
  constexpr int kFiles = 600;
  {
    platform::SyncBatch batch;
    for (int file = 0; file < kFiles; ++file) WriteFile(At("Many\\f" + std::to_string(file)), ContentOf(file));
    WriteFile(At("Few\\Kept.txt"), "kept");
    WriteFile(At("Few\\Gone.txt"), "gone");
    WriteFile(At("many\\F1"), "again");  // the same file under another case
    ASSERT_TRUE(fs().RemoveFile(At("Few\\Gone.txt")));
    EXPECT_TRUE(batch.Flush()) << "status " << fs().LastError();
    EXPECT_TRUE(batch.Flush());  // nothing is held any more
  }
  for (int file = 0; file < kFiles; ++file) {
    const std::string expected = file == 1 ? "again" : ContentOf(file);
    ASSERT_EQ(ReadFile(At("Many\\f" + std::to_string(file))), expected) << file;
  }
  EXPECT_EQ(ReadFile(At("Few\\Kept.txt")), "kept");
  EXPECT_EQ(Names(At("Few\\*.txt")), (std::vector<std::string>{"Kept.txt"}));
  EXPECT_EQ(Names(At("Many\\f1")), (std::vector<std::string>{"f1"}));

  // A writer opened in a batch and finished after it ended.
  std::unique_ptr<platform::FileWriter> late;
  {
    platform::SyncBatch batch;
    late = fs().OpenWrite(At("Few\\Late.txt"));
    ASSERT_TRUE(late);
  }
  ASSERT_TRUE(late->Write("late", 4));
  EXPECT_TRUE(late->Finish());
  EXPECT_EQ(ReadFile(At("Few\\Late.txt")), "late");
}

// Windows flushes each file of a batch through a handle of its own, opened
// for writing; a reader that shares no writing keeps it from the disk.
TEST_F(FilesTest, ABatchFileThatCannotBeFlushedFailsTheBatch) {
#if !defined(_WIN32)
  GTEST_SKIP() << "Linux syncs a batch's files with their whole file system, through no handle of the file";
#else
  ASSERT_TRUE(fs().MakeFolder(At("Held")));
  {
    platform::SyncBatch batch;
    WriteFile(At("Held\\read"), "being read");
    {
      std::unique_ptr<platform::FileReader> reader = fs().OpenRead(At("Held\\read"));
      ASSERT_TRUE(reader);
      EXPECT_FALSE(batch.Flush());
      EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    WriteFile(At("Held\\after"), "after");
    EXPECT_TRUE(batch.Flush()) << "status " << fs().LastError();
  }
  // The files written before the batch's Flush are flushed a group at a
  // time: the group's failure fails the writer's Finish that began it, and
  // the Flush after it.
  {
    platform::SyncBatch batch;
    WriteFile(At("Held\\first"), "first");
    std::unique_ptr<platform::FileReader> reader = fs().OpenRead(At("Held\\first"));
    ASSERT_TRUE(reader);
    bool failed = false;
    for (int file = 0; file < 2000 && !failed; ++file) {
      std::unique_ptr<platform::FileWriter> writer = fs().OpenWrite(At("Held\\g" + std::to_string(file)));
      ASSERT_TRUE(writer);
      ASSERT_TRUE(writer->Write("g", 1));
      failed = !writer->Finish();
    }
    ASSERT_TRUE(failed) << "no group of the batch was flushed before its Flush";
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    reader.reset();
    EXPECT_FALSE(batch.Flush());
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(batch.Flush());
  }
  EXPECT_EQ(ReadFile(At("Held\\read")), "being read");
#endif
}

}  // namespace
}  // namespace zx::test
