// Stream contents across the mini-stream cutoff, through reopening, and the
// IStream members' results.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

// Each TEST_P below runs once for every entry of Implementations(), with the same expected
// results, so an expectation may only state what all of them do.
class StreamData : public ::testing::TestWithParam<StorageApi> {};

TEST_P(StreamData, SizesAroundEveryBoundaryRoundTrip) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("sizes");
  // One below, at and one above 64, 512 and 4096: the mini sector, the version 3 sector and the
  // cutoff between mini stream and ordinary sectors. 70000 and 1 << 20 also take WriteStream more
  // than one chunk, 2 and 16 of them.
  const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000, 1 << 20};
  {
    // The block releases the root before the file is opened again. kCreate asks for exclusive
    // sharing, and the reopened root must show what reached the file.
    ComPtr<IStorage> root;
    ASSERT_EQ(api.create(path, kCreate, root.Put()), S_OK);
    for (std::size_t i = 0; i < sizes.size(); ++i)
      ASSERT_EQ(WriteStream(root.Get(), W("s" + std::to_string(sizes[i])), Pattern(sizes[i], static_cast<std::uint32_t>(i))), S_OK);
  }
  ComPtr<IStorage> root;
  ASSERT_EQ(api.open(path, kRead, root.Put()), S_OK);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    HRESULT hr;
    // The index is the seed in both loops, so a stream that came back with another one's bytes
    // would not match.
    const auto bytes = ReadStream(root.Get(), W("s" + std::to_string(sizes[i])), &hr);
    EXPECT_EQ(hr, S_OK) << sizes[i];
    EXPECT_TRUE(bytes == Pattern(sizes[i], static_cast<std::uint32_t>(i))) << "size " << sizes[i];
  }
}

TEST_P(StreamData, ReadSeekStatAndWriteResults) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.create(NewPath("members"), kCreate, root.Put()), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->CreateStream(O(W("s")), kCreate, 0, 0, stream.Put()), S_OK);
  ULONG n = 0;
  EXPECT_EQ(stream->Write("0123456789", 10, &n), S_OK);
  EXPECT_EQ(n, 10u);
  // A null buffer is refused even for 0 bytes when writing, while the Read further down accepts
  // it.
  EXPECT_EQ(stream->Write(nullptr, 0, &n), STG_E_INVALIDPOINTER);

  LARGE_INTEGER move;
  ULARGE_INTEGER at;
  move.QuadPart = 0;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  char buffer[32] = {};
  EXPECT_EQ(stream->Read(buffer, 20, &n), S_OK);  // more than there is
  EXPECT_EQ(n, 10u);
  // Reading at the end is a success with a count of 0, not S_FALSE; the loop in ReadStream stops
  // on that count.
  EXPECT_EQ(stream->Read(buffer, 20, &n), S_OK);  // at the end
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(stream->Read(nullptr, 0, &n), S_OK);
  // 3 is one past STREAM_SEEK_END, the last valid origin.
  EXPECT_EQ(stream->Seek(move, 3, &at), STG_E_INVALIDFUNCTION);

  // Past the end: the size changes only with a write, the gap reads as zeros.
  move.QuadPart = 100;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &at), S_OK);
  STATSTG stat;
  // STATFLAG_NONAME returns no name, so there is nothing to free here; the STATFLAG_DEFAULT call
  // below allocates one that the test must free.
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 10u);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  // The mode comes back as it was given, with the STGM_CREATE bit still in it.
  EXPECT_EQ(stat.grfMode, kCreate);
  // One byte at offset 100 makes the size 101, leaving bytes 10 to 99 as the gap of 90 zeros
  // checked below.
  ASSERT_EQ(stream->Write("x", 1, &n), S_OK);
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 101u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stat.pwcsName)), u"s");
  CoTaskMemFree(stat.pwcsName);
  move.QuadPart = 0;
  stream->Seek(move, STREAM_SEEK_SET, &at);
  std::vector<char> all(101);
  ASSERT_EQ(stream->Read(all.data(), 101, &n), S_OK);
  EXPECT_EQ(std::string(all.data(), 10), "0123456789");
  EXPECT_EQ(std::string(all.begin() + 10, all.begin() + 100), std::string(90, '\0'));
  EXPECT_EQ(all[100], 'x');
  move.QuadPart = -1;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
  // The size is 101, so one back from the end is 100, the place of the 'x'.
  EXPECT_EQ(at.QuadPart, 100u);
}

// Rewriting in place and resizing across the 4096-byte cutoff, both ways.
TEST_P(StreamData, ResizeAcrossTheCutoffKeepsTheBytes) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("resize");
  const auto big = Pattern(10000, 7);
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(api.create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"grow", Pattern(3000, 1)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"shrink", big), S_OK);
  }
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(api.open(path, kWrite, root.Put()), S_OK);
    // Declared after the root, so both streams are released before it when the block ends.
    ComPtr<IStream> grow, shrink;
    ASSERT_EQ(root->OpenStream(O(u"grow"), nullptr, kWrite, 0, grow.Put()), S_OK);
    LARGE_INTEGER move;
    // Writing 6000 bytes from 2000 replaces the last 1000 old bytes and ends at 8000, so a single
    // write both overwrites and crosses the cutoff.
    move.QuadPart = 2000;
    grow->Seek(move, STREAM_SEEK_SET, nullptr);
    const auto tail = Pattern(6000, 2);
    ULONG n;
    ASSERT_EQ(grow->Write(tail.data(), static_cast<ULONG>(tail.size()), &n), S_OK);
    ASSERT_EQ(root->OpenStream(O(u"shrink"), nullptr, kWrite, 0, shrink.Put()), S_OK);
    ULARGE_INTEGER size;
    // From 10000 bytes down to 100 and up to 5000 passes the cutoff once each way, with no write
    // in between.
    size.QuadPart = 100;
    ASSERT_EQ(shrink->SetSize(size), S_OK);
    size.QuadPart = 5000;
    ASSERT_EQ(shrink->SetSize(size), S_OK);  // and back: zeros after byte 100
  }
  ComPtr<IStorage> root;
  ASSERT_EQ(api.open(path, kRead, root.Put()), S_OK);
  auto expectGrow = Pattern(3000, 1);
  // The first 2000 old bytes must survive; with the 6000 of the tail that makes the expected 8000.
  expectGrow.resize(2000);
  const auto tail = Pattern(6000, 2);
  expectGrow.insert(expectGrow.end(), tail.begin(), tail.end());
  EXPECT_TRUE(ReadStream(root.Get(), u"grow") == expectGrow);
  // What a grown stream holds past the old end is not defined by the
  // platform (ours has zeros there); the kept bytes and the size are.
  const auto shrunk = ReadStream(root.Get(), u"shrink");
  // Must stop the test on a mismatch, because std::equal below reads 100 bytes from shrunk without
  // checking its length.
  ASSERT_EQ(shrunk.size(), 5000u);
  EXPECT_TRUE(std::equal(big.begin(), big.begin() + 100, shrunk.begin()));
}

TEST_P(StreamData, WriteOnAReadStreamIsDenied) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("readonly");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(api.create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"s", Pattern(10, 1)), S_OK);
  }
  ComPtr<IStorage> root;
  // The root is opened for writing, so the refusal below can only come from the stream's own kRead
  // mode.
  ASSERT_EQ(api.open(path, kWrite, root.Put()), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->OpenStream(O(u"s"), nullptr, kRead, 0, stream.Put()), S_OK);
  ULONG n;
  EXPECT_EQ(stream->Write("a", 1, &n), STG_E_ACCESSDENIED);
}

INSTANTIATE_TEST_SUITE_P(Compound, StreamData, ::testing::ValuesIn(Implementations()),
                         [](const auto& p) { return ApiName(p.param); });

// Seeking before the start is an error here; the platform under Wine wraps
// around to 2^64-1 instead.
TEST(EngineStream, SeekBeforeTheStartFails) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().create(NewPath("seek"), kCreate, root.Put()), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->CreateStream(O(u"s"), kCreate, 0, 0, stream.Put()), S_OK);
  ULONG n;
  stream->Write("12345", 5, &n);
  LARGE_INTEGER move;
  ULARGE_INTEGER at;
  // The write left the position and the size at 5, so 6 back would be -1, and 11 back from the end
  // would be -6.
  move.QuadPart = -6;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &at), STG_E_INVALIDFUNCTION);
  move.QuadPart = -11;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), STG_E_INVALIDFUNCTION);
  // 5 back from 5 is exactly 0, which is allowed. It also shows that the failed seeks did not move
  // the position, as from any lower one this would fail too.
  move.QuadPart = -5;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 0u);
}

}  // namespace
}  // namespace zx::test::compound
