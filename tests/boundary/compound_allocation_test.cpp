// Running out of memory inside the compound-file engine's members: the
// storage, its streams and its element lists answer that memory ran out
// (never let the exception out), go on working, and leave no object behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/compound/compound.h"
#include "platform/module_count.h"
#include "tests/boundary/allocation_sweep.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr DWORD kWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

const OLECHAR* O(const char16_t* text) { return reinterpret_cast<const OLECHAR*>(text); }

// The status the engine answers when an object it makes cannot be
// allocated without a throw (a nothrow new that came back empty).
constexpr HRESULT kNoObject = STG_E_INSUFFICIENTMEMORY;

// The image of a new, empty compound file, made by the engine on disk.
std::vector<std::uint8_t> EmptyFileImage() {
#if defined(_WIN32)
  const std::string path = ScratchFolderNative() + "\\empty.stg";
#else
  const std::string path = ScratchFolderNative() + "/empty.stg";
#endif
  ComPtr<IStorage> made;
  EXPECT_EQ(compound::CreateDocfile(path, kCreate, made.Put()), S_OK);
  made.Reset();
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class CompoundAllocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objectsBefore_ = ModuleCount::Current();
    image_ = EmptyFileImage();
    otherImage_ = image_;
    ASSERT_FALSE(image_.empty());
    ASSERT_EQ(compound::OpenImageForWriting(&image_, root_.Put()), S_OK);
    ASSERT_EQ(compound::OpenImageForWriting(&otherImage_, other_.Put()), S_OK);
    // A stream longer than the copy's buffer, and a storage holding one.
    const std::vector<std::uint8_t> bytes(100 * 1024, 0x5A);
    ComPtr<IStream> data;
    ASSERT_EQ(root_->CreateStream(O(u"data"), kCreate, 0, 0, data.Put()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(data->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    data.Reset();
    ComPtr<IStorage> sub;
    ASSERT_EQ(root_->CreateStorage(O(u"sub"), kCreate, 0, 0, sub.Put()), S_OK);
    ComPtr<IStream> inner;
    ASSERT_EQ(sub->CreateStream(O(u"inner"), kCreate, 0, 0, inner.Put()), S_OK);
    ASSERT_EQ(inner->Write(bytes.data(), 3000, &written), S_OK);
  }

  void TearDown() override {
    root_.Reset();
    other_.Reset();
    // Every object the members made, whatever they answered, is gone.
    EXPECT_EQ(ModuleCount::Current(), objectsBefore_);
  }

  long objectsBefore_ = 0;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> otherImage_;
  ComPtr<IStorage> root_;
  ComPtr<IStorage> other_;
};

TEST_F(CompoundAllocationTest, StorageMembersAnswerOutOfMemoryAndGoOnWorking) {
  ComPtr<IStorage> sub;
  const auto openSub = [&] {
    sub.Reset();
    ASSERT_EQ(root_->OpenStorage(O(u"sub"), nullptr, kWrite, nullptr, 0, sub.Put()), S_OK);
  };
  const auto dropSub = [&] { sub.Reset(); };
  // What a member hands out is released disarmed, after its check: the
  // release of a stream or storage is a commit point, which reports nothing.
  ComPtr<IStream> stream;
  ComPtr<IStorage> storage;
  ComPtr<IEnumSTATSTG> list;
  const auto release = [&] {
    stream.Reset();
    storage.Reset();
    list.Reset();
  };
  const Member members[] = {
      {"CreateStream", [&] { return root_->CreateStream(O(u"new stream"), kCreate, 0, 0, stream.Put()); },
       {kNoObject}, nullptr, release},
      {"OpenStream", [&] { return root_->OpenStream(O(u"data"), nullptr, kRead, 0, stream.Put()); }, {kNoObject},
       nullptr, release},
      {"CreateStorage", [&] { return root_->CreateStorage(O(u"new storage"), kCreate, 0, 0, storage.Put()); },
       {kNoObject}, nullptr, release},
      {"OpenStorage", [&] { return root_->OpenStorage(O(u"sub"), nullptr, kRead, nullptr, 0, storage.Put()); },
       {kNoObject}, nullptr, release},
      // Into another of the engine's storages, whose members run out of
      // memory as well. The copy releases each element it made, a commit
      // point that reports nothing: what it could not write, the next commit
      // point writes (S_OK), as the copy's contents below show.
      {"CopyTo", [&] { return sub->CopyTo(0, nullptr, nullptr, other_.Get()); }, {kNoObject, S_OK}, nullptr,
       dropSub, openSub},
      {"RenameElement",
       [&] { return root_->RenameElement(O(u"data"), O(u"renamed data")); },
       {},
       [&] { return root_->RenameElement(O(u"data"), O(u"renamed data")); },
       [&] { ASSERT_EQ(root_->RenameElement(O(u"renamed data"), O(u"data")), S_OK); }},
      {"EnumElements", [&] { return root_->EnumElements(0, nullptr, 0, list.Put()); }, {kNoObject}, nullptr,
       release},
  };
  for (const Member& member : members) SweepAllocations(member);
  // What the storage holds is still whole.
  ComPtr<IStream> data;
  ASSERT_EQ(root_->OpenStream(O(u"data"), nullptr, kRead, 0, data.Put()), S_OK);
  STATSTG stat{};
  ASSERT_EQ(data->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 100u * 1024);
  ComPtr<IStream> copied;
  ASSERT_EQ(other_->Commit(STGC_DEFAULT), S_OK);
  ASSERT_EQ(other_->OpenStream(O(u"inner"), nullptr, kRead, 0, copied.Put()), S_OK);
  ASSERT_EQ(copied->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 3000u);
}

TEST_F(CompoundAllocationTest, StreamAndElementListMembersAnswerOutOfMemoryAndGoOnWorking) {
  ComPtr<IStream> data;
  ComPtr<IStream> copy;
  ComPtr<IEnumSTATSTG> elements;
  ComPtr<IEnumSTATSTG> clone;
  ASSERT_EQ(root_->OpenStream(O(u"data"), nullptr, kWrite, 0, data.Put()), S_OK);
  ASSERT_EQ(other_->CreateStream(O(u"copy"), kCreate, 0, 0, copy.Put()), S_OK);
  ASSERT_EQ(root_->EnumElements(0, nullptr, 0, elements.Put()), S_OK);
  const auto rewind = [&] {
    LARGE_INTEGER start{};
    ASSERT_EQ(data->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(copy->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  };
  ULARGE_INTEGER all;
  all.QuadPart = ~0ull;
  const std::vector<std::uint8_t> more(9000, 0xA5);
  const Member members[] = {
      // Its buffer and the destination's growth.
      {"stream CopyTo", [&] { return data->CopyTo(copy.Get(), all, nullptr, nullptr); }, {},
       nullptr, nullptr, rewind},
      {"stream Write past its end",
       [&] {
         ULONG written = 0;
         return copy->Write(more.data(), static_cast<ULONG>(more.size()), &written);
       },
       {}, nullptr, nullptr,
       [&] {
         LARGE_INTEGER end{};
         ASSERT_EQ(copy->Seek(end, STREAM_SEEK_END, nullptr), S_OK);
       }},
      {"element list Clone", [&] { return elements->Clone(clone.Put()); }, {kNoObject}, nullptr,
       [&] { clone.Reset(); }},
  };
  for (const Member& member : members) SweepAllocations(member);
  // The copy holds the whole stream.
  STATSTG stat{};
  ASSERT_EQ(copy->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_GE(stat.cbSize.QuadPart, 100u * 1024);
}

// Opening an image, the engine's entry point: the document and its root
// storage, which registers itself with the document as it is made.
TEST_F(CompoundAllocationTest, OpeningAnImageAnswersOutOfMemory) {
  ASSERT_EQ(root_->Commit(STGC_DEFAULT), S_OK);
  const std::vector<std::uint8_t> saved = image_;
  ComPtr<IStorage> opened;
  const Member opening = {"OpenImage", [&] { return compound::OpenImage(saved.data(), saved.size(), opened.Put()); },
                          {kNoObject}, nullptr, [&] { opened.Reset(); }};
  SweepAllocations(opening);
}

}  // namespace
}  // namespace zx::test
