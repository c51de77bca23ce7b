// Which modes are accepted, with the platform's status codes, and what
// share-exclusive access means for files and elements.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

// Runs the storage behaviours below against each StorageApi that Implementations() returns, so
// that one set of status codes holds for all of them. A test takes its api from GetParam(), makes
// its file under a path from NewPath, and compares the HRESULTs and what the storage then holds.
// The ComPtr scopes set the order: a handle keeps its file or element to itself, so a block must
// end or Reset be called before the same thing can be opened again. The SideFiles test near the
// end takes no parameter and uses Engine() alone.
class AccessModes : public ::testing::TestWithParam<StorageApi> {};

TEST_P(AccessModes, FileModes) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("modes");
  {
    // Made and released before the cases run: the create cases need an existing file, and a handle
    // still held would turn the open cases into share violations.
    ComPtr<IStorage> root;
    ASSERT_EQ(api.create(path, kCreate, root.Put()), S_OK);
  }
  struct Case {
    bool create;
    DWORD mode;
    HRESULT expected;
  };
  // The lowest hex digit is the access, the next one the sharing, and 0x1000 is STGM_CREATE. So
  // 0x12 is read and write with share-exclusive, while 0x1002 has a sharing digit of zero and is
  // refused for that alone.
  const Case cases[] = {
      {true, 0x1002, STG_E_INVALIDFLAG},      // no share-exclusive
      {true, 0x1022, STG_E_INVALIDFLAG},      // deny write only
      {true, 0x12, STG_E_FILEALREADYEXISTS},  // no STGM_CREATE over an existing file
      {false, 0x2, STG_E_INVALIDFLAG},
      {false, 0x40, STG_E_INVALIDFLAG},
      {false, 0x1012, STG_E_INVALIDFLAG},  // STGM_CREATE when opening
      {false, 0x20, S_OK},                 // read, deny write
      {false, 0x10, S_OK},
      {false, 0x12, S_OK},
  };
  for (const Case& c : cases) {
    // A new pointer for each case releases a file opened with S_OK before the next case asks for
    // it.
    ComPtr<IStorage> root;
    const HRESULT hr = c.create ? api.create(path, c.mode, root.Put()) : api.open(path, c.mode, root.Put());
    EXPECT_EQ(hr, c.expected) << std::hex << "mode 0x" << c.mode << (c.create ? " create" : " open");
    // The pointer must agree with the status: set on success, null after a failure.
    EXPECT_EQ(root.Get() != nullptr, SUCCEEDED(hr));
  }
}

TEST_P(AccessModes, ElementModes) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.create(NewPath("elements"), kCreate, root.Put()), S_OK);
  // The stream must exist already: the "exists" case, the open with a bad mode and the clash by
  // case all depend on it.
  ASSERT_EQ(WriteStream(root.Get(), u"s", Pattern(6, 1)), S_OK);
  struct Case {
    const char* what;
    DWORD mode;
    HRESULT expected;
  };
  // The first three modes carry STGM_CREATE, so the existing stream cannot be why they fail.
  // 0x11012 is a valid 0x1012 plus the transacted bit 0x10000, and gets a code of its own.
  const Case creates[] = {
      {"no share-exclusive", 0x1002, STG_E_INVALIDFLAG},
      {"deny write", 0x1022, STG_E_INVALIDFLAG},
      {"transacted", 0x11012, STG_E_INVALIDFUNCTION},
      {"exists", 0x12, STG_E_FILEALREADYEXISTS},
  };
  for (const Case& c : creates) {
    ComPtr<IStream> stream;
    EXPECT_EQ(root->CreateStream(O(u"s"), c.mode, 0, 0, stream.Put()), c.expected) << c.what;
  }
  ComPtr<IStream> stream;
  EXPECT_EQ(root->OpenStream(O(u"s"), nullptr, 0x2, 0, stream.Put()), STG_E_INVALIDFLAG);
  // A case-insensitive clash is a clash.
  EXPECT_EQ(root->CreateStream(O(u"S"), kWrite, 0, 0, stream.Put()), STG_E_FILEALREADYEXISTS);
}

TEST_P(AccessModes, ReadOnlyRootRefusesChanges) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("ro");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(api.create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"s", Pattern(6, 1)), S_OK);
  }
  ComPtr<IStorage> root;
  ASSERT_EQ(api.open(path, kRead, root.Put()), S_OK);
  ComPtr<IStream> stream;
  EXPECT_EQ(root->CreateStream(O(u"t"), kCreate, 0, 0, stream.Put()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(O(u"s")), STG_E_ACCESSDENIED);
  // Asking for more access than the root was opened with counts as a bad flag here, not as a
  // denied access like the two changes above.
  EXPECT_EQ(root->OpenStream(O(u"s"), nullptr, kWrite, 0, stream.Put()), STG_E_INVALIDFLAG);
}

TEST_P(AccessModes, SecondOpenOfAnOpenFileIsAShareViolation) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("share");
  ComPtr<IStorage> first;
  ASSERT_EQ(api.create(path, kCreate, first.Put()), S_OK);
  // Reading alone does not help: the first handle excludes readers and writers alike.
  for (const DWORD mode : {kRead, kWrite}) {
    ComPtr<IStorage> second;
    EXPECT_EQ(api.open(path, mode, second.Put()), STG_E_SHAREVIOLATION) << mode;
    EXPECT_FALSE(second);
  }
  ComPtr<IStorage> replaced;
  EXPECT_EQ(api.create(path, kCreate, replaced.Put()), E_FAIL);  // the platform's answer here
  // Giving up the one real handle must free the file, which also shows that the failed attempts
  // above kept no hold on it.
  first.Reset();
  ComPtr<IStorage> again;
  EXPECT_EQ(api.open(path, kRead, again.Put()), S_OK);
  ComPtr<IStorage> twice;
  // Two readers exclude each other too, since kRead is share-exclusive as well.
  EXPECT_EQ(api.open(path, kRead, twice.Put()), STG_E_SHAREVIOLATION);
}

TEST_P(AccessModes, OpeningMissingOrForeignFiles) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  // A missing file, a missing folder on the way and a folder in place of the file each have their
  // own status.
  EXPECT_EQ(api.open(NewPath("missing"), kRead, root.Put()), STG_E_FILENOTFOUND);
  EXPECT_EQ(api.open(ScratchFolder() + "\\no-such-folder\\x.stg", kRead, root.Put()), STG_E_PATHNOTFOUND);
  EXPECT_EQ(api.open(ScratchFolder(), kRead, root.Put()), STG_E_ACCESSDENIED);
  // An empty file, one longer than the 512-byte header but without its signature, and one shorter
  // than the header: all three must give the same status.
  const std::vector<std::vector<std::uint8_t>> foreign = {
      {},
      std::vector<std::uint8_t>(4096, 'q'),
      {'t', 'e', 'x', 't', '\n'},
  };
  for (const auto& bytes : foreign) {
    const std::string path = NewPath("foreign");
    WriteFileBytes(Native(path), bytes);
    EXPECT_EQ(api.open(path, kRead, root.Put()), STG_E_FILEALREADYEXISTS) << bytes.size();
    EXPECT_FALSE(root);
    EXPECT_EQ(ReadFileBytes(Native(path)), bytes);  // left as it was
  }
  // A missing folder when creating: the platform answers E_FAIL.
  EXPECT_EQ(api.create(ScratchFolder() + "\\no-such-folder\\x.stg", kCreate, root.Put()), E_FAIL);
}

TEST_P(AccessModes, ElementOpenTwiceIsDenied) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.create(NewPath("twice"), kCreate, root.Put()), S_OK);
  ASSERT_EQ(WriteStream(root.Get(), u"s", Pattern(6, 1)), S_OK);
  ComPtr<IStorage> sub;
  // The handle from CreateStorage counts as an open one, so "d" is already taken when OpenStorage
  // asks for it below.
  ASSERT_EQ(root->CreateStorage(O(u"d"), kCreate, 0, 0, sub.Put()), S_OK);
  ComPtr<IStream> first, second;
  ASSERT_EQ(root->OpenStream(O(u"s"), nullptr, kRead, 0, first.Put()), S_OK);
  EXPECT_EQ(root->OpenStream(O(u"s"), nullptr, kRead, 0, second.Put()), STG_E_ACCESSDENIED);
  ComPtr<IStorage> subAgain;
  EXPECT_EQ(root->OpenStorage(O(u"d"), nullptr, kWrite, nullptr, 0, subAgain.Put()), STG_E_ACCESSDENIED);
  // Each element is freed by its own handle while the root stays open, so the same two calls then
  // succeed.
  first.Reset();
  sub.Reset();
  EXPECT_EQ(root->OpenStream(O(u"s"), nullptr, kRead, 0, second.Put()), S_OK);
  EXPECT_EQ(root->OpenStorage(O(u"d"), nullptr, kWrite, nullptr, 0, subAgain.Put()), S_OK);
}

TEST_P(AccessModes, DestroyedOrReplacedElementsAreReverted) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.create(NewPath("revert"), kCreate, root.Put()), S_OK);
  ComPtr<IStream> destroyed, replaced, inner;
  ComPtr<IStorage> folder;
  // These handles stay open while their elements go: "a" is destroyed, "b" is created anew, and
  // "f" is destroyed with "in" inside it.
  ASSERT_EQ(root->CreateStream(O(u"a"), kCreate, 0, 0, destroyed.Put()), S_OK);
  ASSERT_EQ(root->CreateStream(O(u"b"), kCreate, 0, 0, replaced.Put()), S_OK);
  ASSERT_EQ(root->CreateStorage(O(u"f"), kCreate, 0, 0, folder.Put()), S_OK);
  ASSERT_EQ(folder->CreateStream(O(u"in"), kCreate, 0, 0, inner.Put()), S_OK);
  ULONG n;
  // Six bytes in the old "b" give meaning to the size of 0 checked later: the new stream takes
  // over nothing.
  ASSERT_EQ(replaced->Write("abcdef", 6, &n), S_OK);

  EXPECT_EQ(root->DestroyElement(O(u"a")), S_OK);
  EXPECT_EQ(destroyed->Write("x", 1, &n), STG_E_REVERTED);
  ComPtr<IStream> fresh;
  // Creating over an element that is open succeeds and cuts off the old handle, whereas a second
  // OpenStream would be denied.
  ASSERT_EQ(root->CreateStream(O(u"b"), kCreate, 0, 0, fresh.Put()), S_OK);
  EXPECT_EQ(replaced->Write("x", 1, &n), STG_E_REVERTED);
  STATSTG stat;
  ASSERT_EQ(fresh->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  EXPECT_EQ(root->DestroyElement(O(u"f")), S_OK);  // with an open storage and stream inside
  // The revert reaches down the tree: the call named only "f", yet the stream inside it is dead
  // too.
  EXPECT_EQ(inner->Write("x", 1, &n), STG_E_REVERTED);
  ComPtr<IStream> none;
  EXPECT_EQ(folder->CreateStream(O(u"x"), kCreate, 0, 0, none.Put()), STG_E_REVERTED);
  EXPECT_EQ(root->DestroyElement(O(u"missing")), STG_E_FILENOTFOUND);
}

TEST_P(AccessModes, ReleasingTheRootRevertsOpenChildrenAndKeepsTheirData) {
  const StorageApi& api = GetParam();
  const std::string path = NewPath("release");
  // Declared outside the block so that it outlives the root, whose release at the closing brace
  // reverts it.
  ComPtr<IStream> stream;
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(api.create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(root->CreateStream(O(u"s"), kCreate, 0, 0, stream.Put()), S_OK);
    ULONG n;
    ASSERT_EQ(stream->Write("0123456789abcdefg", 17, &n), S_OK);
  }
  ULONG n;
  EXPECT_EQ(stream->Write("x", 1, &n), STG_E_REVERTED);
  LARGE_INTEGER zero{};
  // Calls that change nothing fail as well, so a reverted handle is of no more use even for moving
  // or asking.
  EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), STG_E_REVERTED);
  STATSTG stat;
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), STG_E_REVERTED);
  stream.Reset();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.open(path, kRead, root.Put()), S_OK);
  const auto bytes = ReadStream(root.Get(), u"s");
  // All 17 bytes are there although nobody called Commit and the stream was still open when the
  // root went.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789abcdefg");
}

TEST_P(AccessModes, CreateReplacesAStorageWithAnEmptyOneAndChangesKinds) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.create(NewPath("replace"), kCreate, root.Put()), S_OK);
  {
    ComPtr<IStorage> folder;
    ASSERT_EQ(root->CreateStorage(O(u"f"), kCreate, 0, 0, folder.Put()), S_OK);
    ASSERT_EQ(WriteStream(folder.Get(), u"in", Pattern(100, 1)), S_OK);
  }
  {
    ComPtr<IStorage> folder;
    // The same name and mode again give a new, empty storage, not the old one with its stream of
    // 100 bytes.
    ASSERT_EQ(root->CreateStorage(O(u"f"), kCreate, 0, 0, folder.Put()), S_OK);
    EXPECT_TRUE(List(folder.Get()).empty());
  }
  ComPtr<IStream> stream;
  // A stream may take the name of a storage. The old element goes, so the root lists one child and
  // not two.
  ASSERT_EQ(root->CreateStream(O(u"f"), kCreate, 0, 0, stream.Put()), S_OK);
  const auto children = List(root.Get());
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].type, STGTY_STREAM);
  ComPtr<IStorage> gone;
  // The name exists, but as a stream; asking for a storage of that name is answered as if it were
  // missing.
  EXPECT_EQ(root->OpenStorage(O(u"f"), nullptr, kRead, nullptr, 0, gone.Put()), STG_E_FILENOTFOUND);
}

TEST_P(AccessModes, CommitIsAcceptedInDirectMode) {
  const StorageApi& api = GetParam();
  ComPtr<IStorage> root;
  ASSERT_EQ(api.create(NewPath("commit"), kCreate, root.Put()), S_OK);
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(O(u"d"), kCreate, 0, 0, sub.Put()), S_OK);
  for (const DWORD flags : {DWORD{STGC_DEFAULT}, DWORD{STGC_OVERWRITE}, DWORD{STGC_ONLYIFCURRENT}, DWORD{0x80}})
    EXPECT_EQ(root->Commit(flags), S_OK);
  EXPECT_EQ(sub->Commit(STGC_OVERWRITE), S_OK);
  // Revert succeeds as well, though in direct mode there is no transaction to undo.
  EXPECT_EQ(root->Revert(), S_OK);
  STATSTG stat;
  ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STORAGE);
  EXPECT_EQ(stat.grfMode, kWrite);  // STGM_CREATE dropped
}

// A file made in place of another is written beside it first; the side
// files that a process ended before its rename left are removed by the next
// making of the file, while one that a live writer holds and files of other
// names stay.
TEST(SideFiles, MakingAFileRemovesOnlyTheSideFilesNobodyHolds) {
  const std::string path = NewPath("sides");
  const std::string left = path + ".~zx1-0";
  const std::string held = path + ".~zx2-0";
  // Near misses of the side-file pattern, which is the target's name, ".~zx", a number, a dash and
  // a number: the first has no numbers, the second one part too many, the third lacks the number
  // before the dash.
  const std::vector<std::string> others = {path + ".~zxnotes", path + ".~zx1-2-3", path + ".~zx-4"};
  WriteFileBytes(Native(left), {1, 2, 3});
  for (const std::string& other : others) WriteFileBytes(Native(other), {4});
  ComPtr<IStorage> holder;
  // The open handle is what makes this side file a live writer's; its name fits the pattern just
  // as the abandoned one does.
  ASSERT_EQ(Engine().create(held, kCreate, holder.Put()), S_OK);
  // The first round makes a file where none was, the second replaces it. The root is released
  // between them, as a held file could not be replaced.
  for (int round = 0; round < 2; ++round) {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK) << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(Native(left))) << "round " << round;
    EXPECT_TRUE(std::filesystem::exists(Native(held))) << "round " << round;
    for (const std::string& other : others) EXPECT_TRUE(std::filesystem::exists(Native(other))) << other;
  }
  holder.Reset();
}

// ApiName puts the implementation into each test's name, so a failure tells which one gave the
// other answer.
INSTANTIATE_TEST_SUITE_P(Compound, AccessModes, ::testing::ValuesIn(Implementations()),
                         [](const auto& p) { return ApiName(p.param); });

}  // namespace
}  // namespace zx::test::compound
