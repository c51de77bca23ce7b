// The administration tool's cfb commands, run as a person or a script runs
// them. POSIX only: the tool is started through the shell.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(ZX_BINARY_DIR) + "/tools/zexedbase";

int Tool(const std::string& arguments, std::string* output = nullptr) {
  const std::string log = ScratchFolderNative() + "/tool.log";
  const int status = std::system((kTool + " " + arguments + " > " + log + " 2>&1").c_str());
  if (output) {
    const auto bytes = ReadFileBytes(log);
    output->assign(bytes.begin(), bytes.end());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string NativeOf(const std::string& windowsPath) { return Native(windowsPath); }

TEST(CfbTool, LsListsTheTreeInEnumerationOrderAlsoAsJson) {
  const std::string path = NewPath("ls");
  {
    ComPtr<IStorage> root, files;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(root->CreateStorage(O(u"Files"), kCreate, 0, 0, files.Put()), S_OK);
    ASSERT_EQ(WriteStream(files.Get(), u"gendict.er", Pattern(5000, 1)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"Info", Pattern(12, 2)), S_OK);
  }
  std::string text;
  ASSERT_EQ(Tool("cfb ls " + NativeOf(path), &text), 0) << text;
  EXPECT_EQ(text, "/Info\tstream\t12\n/Files\tstorage\t0\n/Files/gendict.er\tstream\t5000\n");
  ASSERT_EQ(Tool("cfb ls --json " + NativeOf(path), &text), 0) << text;
  EXPECT_EQ(text,
            "[{\"path\":\"/Info\",\"type\":\"stream\",\"size\":12},{\"path\":\"/Files\",\"type\":\"storage\",\"size\":0},"
            "{\"path\":\"/Files/gendict.er\",\"type\":\"stream\",\"size\":5000}]\n");
  EXPECT_EQ(Tool("cfb ls " + ScratchFolderNative() + "/missing.cfb", &text), 1);
}

TEST(CfbTool, PackAndUnpackRoundTrip) {
  const fs::path tree = fs::path(ScratchFolderNative()) / "pack-tree";
  fs::create_directories(tree / "a" / "b");
  fs::create_directories(tree / "empty");
  WriteFileBytes((tree / "a" / "b" / "deep").string(), Pattern(70000, 1));
  WriteFileBytes((tree / "top").string(), Pattern(10, 2));
  const std::string file = ScratchFolderNative() + "/packed.cfb";
  ASSERT_EQ(Tool("cfb pack " + tree.string() + " " + file), 0);
  const fs::path back = fs::path(ScratchFolderNative()) / "unpacked";
  ASSERT_EQ(Tool("cfb unpack " + file + " " + back.string()), 0);
  EXPECT_TRUE(ReadFileBytes((back / "a" / "b" / "deep").string()) == Pattern(70000, 1));
  EXPECT_TRUE(ReadFileBytes((back / "top").string()) == Pattern(10, 2));
  EXPECT_TRUE(fs::is_directory(back / "empty"));
  // Into a folder that already holds something: refused.
  EXPECT_EQ(Tool("cfb unpack " + file + " " + back.string()), 1);
}

// Element names that would leave the folder or name a device are refused,
// and nothing at all is written.
TEST(CfbTool, UnpackRefusesNamesUnsafeAsFileNames) {
  for (const char16_t* unsafe : {u"..", u".", u"CON", u"nul.txt", u"a*b", u"tail.", u"x\x01y"}) {
    const std::string path = NewPath("unsafe");
    {
      ComPtr<IStorage> root, storage;
      ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
      ASSERT_EQ(WriteStream(root.Get(), u"fine", Pattern(10, 1)), S_OK);
      ASSERT_EQ(root->CreateStorage(O(unsafe), kCreate, 0, 0, storage.Put()), S_OK);
      ASSERT_EQ(WriteStream(storage.Get(), u"escape", Pattern(10, 2)), S_OK);
    }
    const fs::path target = fs::path(ScratchFolderNative()) / "unsafe-out" / "inside";
    std::string text;
    EXPECT_EQ(Tool("cfb unpack " + NativeOf(path) + " " + target.string(), &text), 1) << text;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.parent_path() / "escape"));
  }
}

}  // namespace
}  // namespace zx::test::compound

#endif
