// The structure of the files our engine writes, checked byte by byte by an
// independent reader of the format.
#include <gtest/gtest.h>

#include "platform/compound/compound.h"
#include "tests/support/format_checker.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

// Reads the whole file back from disk, so each test closes its storages in an inner scope before
// calling this. A nonzero uncovered count is added to problems, so it shows up with the checker's
// own findings.
FormatReport Check(const std::string& path) {
  FormatReport report = CheckFormat(ReadFileBytes(Native(path)));
  if (report.uncovered) report.problems.push_back("sectors past the FAT");
  return report;
}

TEST(EngineFormat, NestedTreeIsAValidVersion3File) {
  const std::string path = NewPath("tree");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    ComPtr<IStorage> level = root;
    // Sizes run from 0 to 7700 bytes. Depth 0 writes an empty stream, depth 5 (3500) still falls
    // below the 4096-byte cutoff for the mini stream, and depth 6 (4200) is the first to take
    // regular sectors.
    for (int depth = 0; depth < 12; ++depth) {
      ASSERT_EQ(WriteStream(level.Get(), W("s" + std::to_string(depth)), Pattern(depth * 700u, depth)), S_OK);
      ComPtr<IStorage> next;
      ASSERT_EQ(level->CreateStorage(O(W("d" + std::to_string(depth))), kCreate, 0, 0, next.Put()), S_OK);
      // Drops this test's reference to the parent while its child stays in use; only root is held
      // throughout.
      level = next;
    }
  }
  const FormatReport report = Check(path);
  EXPECT_TRUE(report.ok()) << report.Text();
  EXPECT_EQ(report.version, 3);
  // An empty file is the format's minimum of three sectors.
  const std::string empty = NewPath("empty");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(empty, kCreate, root.Put()), S_OK);
  }
  // Header, one FAT sector and one directory sector, 512 bytes each.
  EXPECT_EQ(ReadFileBytes(Native(empty)).size(), 1536u);
}

TEST(EngineFormat, LargeFilesUseDifatSectorsAndReadBack) {
  const std::string path = NewPath("difat");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    // Nine streams of 1 MiB fill 18432 sectors of 512 bytes. At 128 entries per FAT sector that
    // takes at least 144 FAT sectors, more than the 109 the header can list, so the rest must be
    // listed in a DIFAT sector.
    for (std::uint32_t i = 0; i < 9; ++i) ASSERT_EQ(WriteStream(root.Get(), W("big" + std::to_string(i)), Pattern(1 << 20, i)), S_OK);
  }
  const FormatReport report = Check(path);
  EXPECT_TRUE(report.ok()) << report.Text();
  EXPECT_GT(report.fatSectors, 109u);
  EXPECT_GE(report.difatSectors, 1u);
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK);
  for (std::uint32_t i = 0; i < 9; ++i) EXPECT_TRUE(ReadStream(root.Get(), W("big" + std::to_string(i))) == Pattern(1 << 20, i)) << i;
}

TEST(EngineFormat, Version4FilesAreWrittenAndRead) {
  const std::string path = NewPath("v4");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(zx::compound::CreateDocfile(Native(path), kCreate, root.Put(), {}, 4), S_OK);
    // 14 bytes go to the mini stream and 300000 to regular sectors, so both kinds of storage are
    // covered in version 4.
    ASSERT_EQ(WriteStream(root.Get(), u"small", Pattern(14, 1)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"large", Pattern(300000, 2)), S_OK);
  }
  const FormatReport report = Check(path);
  EXPECT_TRUE(report.ok()) << report.Text();
  EXPECT_EQ(report.version, 4);
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(path, kWrite, root.Put()), S_OK);
  EXPECT_TRUE(ReadStream(root.Get(), u"small") == Pattern(14, 1));
  EXPECT_TRUE(ReadStream(root.Get(), u"large") == Pattern(300000, 2));
}

TEST(EngineFormat, TwentyThousandSiblingsStayABalancedTree) {
  const std::string path = NewPath("siblings");
  constexpr int kCount = 20000;
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(WriteStream(root.Get(), W("n" + std::to_string(i)), Pattern(i % 50, i)), S_OK);
    // Removing a third keeps it balanced as well.
    for (int i = 0; i < kCount; i += 3) ASSERT_EQ(root->DestroyElement(O(W("n" + std::to_string(i)))), S_OK);
  }
  const FormatReport report = Check(path);
  EXPECT_TRUE(report.ok()) << report.Text();
  // A red-black tree of n nodes is at most 2 * log2(n + 1) deep. For 20000 nodes log2 is about
  // 14.3, rounded up to 15, which gives 30; an unbalanced chain could be thousands deep.
  EXPECT_LE(report.maxTreeDepth, 2u * 15u);
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK);
  // The loop from 0 in steps of 3 removes 6667 names, a third rounded up, which leaves 13333.
  EXPECT_EQ(List(root.Get()).size(), static_cast<std::size_t>(kCount - (kCount + 2) / 3));
  // 997 leaves remainder 1 when divided by 3, so the samples 1, 998, 1995 cycle through remainders
  // 1, 2, 0 and hit both kept and removed names.
  for (int i = 1; i < kCount; i += 997) {
    HRESULT hr;
    const auto bytes = ReadStream(root.Get(), W("N" + std::to_string(i)), &hr);  // looked up in another case
    EXPECT_EQ(hr, i % 3 == 0 ? STG_E_FILENOTFOUND : S_OK) << i;
    if (i % 3) {
      EXPECT_TRUE(bytes == Pattern(i % 50, i));
    }
  }
}

// A users list rewritten again and again: freed sectors are used again, so
// the file does not grow with the number of rewrites.
TEST(EngineFormat, RewritingReusesFreedSectors) {
  const std::string path = NewPath("users");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
  }
  std::size_t sizeAfterTen = 0;
  for (int round = 0; round < 1000; ++round) {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().open(path, kWrite, root.Put()), S_OK);
    // The result is ignored because round 0 has no such storage yet.
    root->DestroyElement(O(u"user"));
    ComPtr<IStorage> user;
    ASSERT_EQ(root->CreateStorage(O(u"user"), kCreate, 0, 0, user.Put()), S_OK);
    ASSERT_EQ(WriteStream(user.Get(), u"bases", Pattern(300 + round % 7, round)), S_OK);
    // The size cycles through 5000, 5600 and 6200 bytes, or 10, 11 and 13 sectors, so the space
    // freed by one round often differs from what the next needs.
    ASSERT_EQ(WriteStream(user.Get(), u"large", Pattern(5000 + round % 3 * 600, round)), S_OK);
    user.Reset();
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
    // Closes the file before its size is measured and before the next round opens it again.
    root.Reset();
    if (round == 9) sizeAfterTen = ReadFileBytes(Native(path)).size();
  }
  const std::size_t size = ReadFileBytes(Native(path)).size();
  // Rounds 9 and 999 both write 5000 bytes to the large stream, so the sizes are comparable. The
  // slack is eight sectors, while 990 rewrites without reuse would add over 4 MB.
  EXPECT_LE(size, sizeAfterTen + 4096) << "after ten rewrites " << sizeAfterTen;
  const FormatReport report = Check(path);
  EXPECT_TRUE(report.ok()) << report.Text();
  ComPtr<IStorage> root, user;
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK);
  ASSERT_EQ(root->OpenStorage(O(u"user"), nullptr, kRead, nullptr, 0, user.Put()), S_OK);
  // 999 % 3 is 0, so the last round's stream has 5000 bytes; seed 999 shows that it is the final
  // rewrite and not an earlier one.
  EXPECT_TRUE(ReadStream(user.Get(), u"large") == Pattern(5000 + 999 % 3 * 600, 999));
}

}  // namespace
}  // namespace zx::test::compound
