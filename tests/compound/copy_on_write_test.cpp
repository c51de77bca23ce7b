// Between commit points the file on disk stays exactly as the last commit
// left it, whatever the open handles change: a snapshot taken while
// elements are open reads as the old state. POSIX only: the snapshot reads a
// file that the engine holds open (Windows refuses sharing it).
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include "platform/compound/compound.h"
#include "tests/support/format_checker.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

std::vector<std::uint8_t> Read(IStorage* root, const std::u16string& name) { return ReadStream(root, name); }

TEST(CopyOnWrite, OpenChangesNeverReachTheCommittedState) {
  const std::string path = NewPath("cow");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"regular", Pattern(5000, 1)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"mini", Pattern(1000, 2)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"large", Pattern(300000, 3)), S_OK);
  }
  const std::vector<std::uint8_t> before = ReadFileBytes(Native(path));

  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(path, kWrite, root.Put()), S_OK);
  ComPtr<IStream> regular, mini, large, fresh;
  ASSERT_EQ(root->OpenStream(O(u"regular"), nullptr, kWrite, 0, regular.Put()), S_OK);
  ASSERT_EQ(root->OpenStream(O(u"mini"), nullptr, kWrite, 0, mini.Put()), S_OK);
  ASSERT_EQ(root->OpenStream(O(u"large"), nullptr, kWrite, 0, large.Put()), S_OK);
  ULARGE_INTEGER size;
  LARGE_INTEGER at;
  ULONG n;
  const auto junk = Pattern(70000, 9);
  // Shrink, then grow again at the end: the old last sector still holds
  // committed bytes past the new end.
  size.QuadPart = 4700;
  ASSERT_EQ(regular->SetSize(size), S_OK);
  at.QuadPart = 0;
  ASSERT_EQ(regular->Seek(at, STREAM_SEEK_END, nullptr), S_OK);
  ASSERT_EQ(regular->Write(junk.data(), 10, &n), S_OK);
  size.QuadPart = 500;
  ASSERT_EQ(mini->SetSize(size), S_OK);
  ASSERT_EQ(mini->Seek(at, STREAM_SEEK_END, nullptr), S_OK);
  ASSERT_EQ(mini->Write(junk.data(), 10, &n), S_OK);
  size.QuadPart = 5000;
  ASSERT_EQ(mini->SetSize(size), S_OK);  // and over the cutoff
  // Overwrites in the middle.
  at.QuadPart = 100000;
  ASSERT_EQ(large->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(large->Write(junk.data(), static_cast<ULONG>(junk.size()), &n), S_OK);
  ASSERT_EQ(root->CreateStream(O(u"fresh"), kCreate, 0, 0, fresh.Put()), S_OK);
  ASSERT_EQ(fresh->Write(junk.data(), static_cast<ULONG>(junk.size()), &n), S_OK);
  char byte;
  at.QuadPart = 0;
  regular->Seek(at, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(regular->Read(&byte, 1, &n), S_OK);  // hands every gathered write to the file

  const std::vector<std::uint8_t> during = ReadFileBytes(Native(path));
  ASSERT_TRUE(std::equal(before.begin(), before.begin() + 512, during.begin())) << "the header changed";
  ComPtr<IStorage> snapshot;
  ASSERT_EQ(zx::compound::OpenImage(during.data(), during.size(), snapshot.Put()), S_OK);
  EXPECT_TRUE(Read(snapshot.Get(), u"regular") == Pattern(5000, 1));
  EXPECT_TRUE(Read(snapshot.Get(), u"mini") == Pattern(1000, 2));
  EXPECT_TRUE(Read(snapshot.Get(), u"large") == Pattern(300000, 3));
  EXPECT_EQ(List(snapshot.Get()).size(), 3u);

  regular.Reset();
  mini.Reset();
  large.Reset();
  fresh.Reset();
  root.Reset();
  const FormatReport report = CheckFormat(ReadFileBytes(Native(path)));
  EXPECT_TRUE(report.ok()) << report.Text();
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK);
  auto expectRegular = Pattern(5000, 1);
  expectRegular.resize(4700);
  expectRegular.insert(expectRegular.end(), junk.begin(), junk.begin() + 10);
  EXPECT_TRUE(Read(root.Get(), u"regular") == expectRegular);
  auto expectMini = Pattern(1000, 2);
  expectMini.resize(500);
  expectMini.insert(expectMini.end(), junk.begin(), junk.begin() + 10);
  expectMini.resize(5000, 0);
  EXPECT_TRUE(Read(root.Get(), u"mini") == expectMini);
  auto expectLarge = Pattern(300000, 3);
  std::copy(junk.begin(), junk.end(), expectLarge.begin() + 100000);
  EXPECT_TRUE(Read(root.Get(), u"large") == expectLarge);
  EXPECT_TRUE(Read(root.Get(), u"fresh") == junk);
}

}  // namespace
}  // namespace zx::test::compound

#endif
