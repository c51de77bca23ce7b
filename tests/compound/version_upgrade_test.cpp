// A version 3 file that grows towards 2 GB becomes a version 4 file, with
// open elements going on as before. The size at which this happens is set
// low here, so that the test writes megabytes instead of gigabytes.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include "platform/compound/compound.h"
#include "tests/support/format_checker.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

class VersionUpgrade : public ::testing::Test {
 protected:
  void SetUp() override { zx::compound::SetVersion3Limit(3 << 20); }
  void TearDown() override { zx::compound::SetVersion3Limit(~0ull); }
};

TEST_F(VersionUpgrade, GrowingPastTheLimitRewritesTheFileAsVersion4) {
  const std::string path = NewPath("upgrade");
  const auto big = Pattern(5 << 20, 1);
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"small", Pattern(1000, 2)), S_OK);
    ComPtr<IStorage> folder;
    ASSERT_EQ(root->CreateStorage(O(u"folder"), kCreate, 0, 0, folder.Put()), S_OK);
    ASSERT_EQ(WriteStream(folder.Get(), u"inner", Pattern(100000, 3)), S_OK);
    // Streams open across the rewrite, one of them being written.
    ComPtr<IStream> growing, kept;
    ASSERT_EQ(root->CreateStream(O(u"growing"), kCreate, 0, 0, growing.Put()), S_OK);
    ASSERT_EQ(folder->CreateStream(O(u"kept"), kCreate, 0, 0, kept.Put()), S_OK);
    ULONG n;
    ASSERT_EQ(kept->Write("before", 6, &n), S_OK);
    for (std::size_t at = 0; at < big.size(); at += 65536)
      ASSERT_EQ(growing->Write(big.data() + at, 65536, &n), S_OK) << at;
    ASSERT_EQ(kept->Write(" after", 6, &n), S_OK);
    EXPECT_EQ(CheckFormat(ReadFileBytes(Native(path))).version, 4);
  }
  const FormatReport report = CheckFormat(ReadFileBytes(Native(path)));
  EXPECT_TRUE(report.ok()) << report.Text();
  EXPECT_EQ(report.version, 4);
  ComPtr<IStorage> root, folder;
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK);
  EXPECT_TRUE(ReadStream(root.Get(), u"small") == Pattern(1000, 2));
  EXPECT_TRUE(ReadStream(root.Get(), u"growing") == big);
  ASSERT_EQ(root->OpenStorage(O(u"folder"), nullptr, kRead, nullptr, 0, folder.Put()), S_OK);
  EXPECT_TRUE(ReadStream(folder.Get(), u"inner") == Pattern(100000, 3));
  const auto kept = ReadStream(folder.Get(), u"kept");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "before after");
}

}  // namespace
}  // namespace zx::test::compound

#endif
