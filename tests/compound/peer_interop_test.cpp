// Interoperation with independent implementations on Linux: files written by
// our engine (through the administration tool's cfb pack) read back
// byte-exact by Python's olefile and by libgsf's gsf; files written by gsf
// read by our engine; the platform's own file (made under Wine, in
// tests/data/compound/platform-written.cfb) changed in place by our engine
// and read by olefile and gsf afterwards.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/format_checker.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

namespace fs = std::filesystem;

const std::string kPeerCheck = std::string(ZX_SOURCE_DIR) + "/tests/compound/peer_check.py";

// Runs a command under a time limit; its output goes to *output.
int TimedShell(const std::string& command, std::string* output = nullptr) {
  const std::string log = ScratchFolderNative() + "/shell.log";
  const int status = std::system(("timeout 600 sh -c '" + command + "' > " + log + " 2>&1").c_str());
  if (output) {
    const auto bytes = ReadFileBytes(log);
    output->assign(bytes.begin(), bytes.end());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// peer_check.py's verdict, with its explanation on failure.
void ExpectPeersAgree(const fs::path& file, const fs::path& tree, const std::string& when = "") {
  std::string output;
  EXPECT_EQ(TimedShell("/usr/bin/python3 " + kPeerCheck + " " + file.string() + " " + tree.string(), &output), 0)
      << when << "\n" << output;
}

bool PeersAvailable() {
  return TimedShell("/usr/bin/python3 -c \"import olefile\"") == 0 && TimedShell("gsf help") == 0;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  WriteFileBytes(path.string(), bytes);
}

// A folder tree with the cases that break readers: sizes at each boundary,
// deep nesting, names at the length limit, folded and non-ASCII names, and
// a storage of 3,000 siblings.
fs::path MakeTree(const std::string& name) {
  const fs::path root = fs::path(ScratchFolderNative()) / name;
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 1 << 20};
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    WriteFile(root / ("size" + std::to_string(sizes[i])), Pattern(sizes[i], static_cast<std::uint32_t>(i)));
  fs::path deep = root;
  for (int level = 0; level < 20; ++level) {
    deep /= "level" + std::to_string(level);
    WriteFile(deep / "data", Pattern(level * 400u, level));
  }
  for (const char* leaf : {"_", "Ab", "aZ", "a_", "zz", "\xC3\x84pfel", "\xC5\xBD\xC3\xBCrich", "\xD0\x9C\xD0\x95\xD0\x94",
                           "0123456789012345678901234567890", "a b.c"})
    WriteFile(root / "names" / leaf, Pattern(100, static_cast<std::uint32_t>(leaf[0])));
  for (int i = 0; i < 3000; ++i) WriteFile(root / "siblings" / ("n" + std::to_string(i)), Pattern(i % 90, i));
  fs::create_directories(root / "empty");
  return root;
}

// Our engine's view of a compound file equals the folder tree.
void ExpectEqualToFolder(IStorage* storage, const fs::path& folder, const std::string& where) {
  std::size_t entries = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    ++entries;
    const std::u16string name = entry.path().filename().u16string();
    if (entry.is_directory()) {
      ComPtr<IStorage> sub;
      ASSERT_EQ(storage->OpenStorage(O(name), nullptr, kRead, nullptr, 0, sub.Put()), S_OK) << where << entry.path();
      ExpectEqualToFolder(sub.Get(), entry.path(), where);
    } else {
      HRESULT hr;
      const auto bytes = ReadStream(storage, name, &hr);
      ASSERT_EQ(hr, S_OK) << where << entry.path();
      ASSERT_TRUE(bytes == ReadFileBytes(entry.path().string())) << where << entry.path();
    }
  }
  EXPECT_EQ(List(storage).size(), entries) << where << folder;
}

std::string WindowsPath(const fs::path& native) {
  std::string text = "Z:";
  for (const char c : native.string()) text += c == '/' ? '\\' : c;
  return text;
}

class PeerInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PeersAvailable()) GTEST_SKIP() << "python3-olefile and libgsf-bin are needed";
  }
};

TEST_F(PeerInterop, EngineFilesReadByteExactInOlefileAndGsf) {
  const fs::path tree = MakeTree("ours");
  const fs::path file = fs::path(ScratchFolderNative()) / "ours.cfb";
  ASSERT_EQ(TimedShell(kTool + " cfb pack " + tree.string() + " " + file.string()), 0);
  const FormatReport report = CheckFormat(ReadFileBytes(file.string()));
  EXPECT_TRUE(report.ok() && report.uncovered == 0) << report.Text();
  ExpectPeersAgree(file, tree);
}

TEST_F(PeerInterop, GsfFilesOpenInTheEngine) {
  const fs::path tree = MakeTree("gsf");
  const fs::path file = fs::path(ScratchFolderNative()) / "gsf.cfb";
  // gsf stores the paths as given: run it inside the tree.
  std::string members;
  for (const fs::directory_entry& entry : fs::directory_iterator(tree)) members += " " + entry.path().filename().string();
  ASSERT_EQ(TimedShell("cd " + tree.string() + " && gsf createole " + file.string() + members), 0);
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(WindowsPath(file), kRead, root.Put()), S_OK);
  ExpectEqualToFolder(root.Get(), tree, "gsf file: ");
}

TEST_F(PeerInterop, PlatformFileChangedInPlaceByTheEngineReadsInOlefileAndGsf) {
  const fs::path file = fs::path(ScratchFolderNative()) / "platform.cfb";
  fs::copy_file(std::string(ZX_SOURCE_DIR) + "/tests/data/compound/platform-written.cfb", file);
  const fs::path tree = fs::path(ScratchFolderNative()) / "platform-tree";
  ASSERT_EQ(TimedShell(kTool + " cfb unpack " + file.string() + " " + tree.string()), 0);
  ExpectPeersAgree(file, tree, "before");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().open(WindowsPath(file), kWrite, root.Put()), S_OK);
    ASSERT_EQ(root->DestroyElement(O(u"BaseInfo")), S_OK);
    fs::remove_all(tree / "BaseInfo");
    const auto grown = Pattern(9000, 60), shrunk = Pattern(10, 61), added = Pattern(300000, 62);
    ASSERT_EQ(WriteStream(root.Get(), u"size4095", grown), S_OK);
    WriteFile(tree / "size4095", grown);
    ASSERT_EQ(WriteStream(root.Get(), u"size4097", shrunk), S_OK);
    WriteFile(tree / "size4097", shrunk);
    ComPtr<IStorage> users;
    ASSERT_EQ(root->CreateStorage(O(u"Users"), kCreate, 0, 0, users.Put()), S_OK);
    ASSERT_EQ(WriteStream(users.Get(), u"list", added), S_OK);
    WriteFile(tree / "Users" / "list", added);
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  }
  ExpectPeersAgree(file, tree, "after");
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(WindowsPath(file), kRead, root.Put()), S_OK);
  ExpectEqualToFolder(root.Get(), tree, "modified: ");
}

}  // namespace
}  // namespace zx::test::compound

#endif
