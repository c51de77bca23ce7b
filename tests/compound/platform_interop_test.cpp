// Files written by our engine open in the platform's own implementation and
// the other way round, every stream compared byte for byte and every name
// looked up; a platform file changed in place by the engine opens in the
// platform afterwards. Windows build only: the platform is the oracle.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/format_checker.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

StorageApi Platform() { return Implementations()[0]; }

using Tree = std::map<std::u16string, std::vector<std::uint8_t>>;  // "a/b/c" -> bytes; storages end in "/"

// The layout every direction writes: sizes around each boundary, nested
// storages, names that need folding or are at the length limit.
Tree Sample() {
  Tree tree;
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 1 << 20};
  for (std::size_t i = 0; i < std::size(sizes); ++i) tree[W("size" + std::to_string(sizes[i]))] = Pattern(sizes[i], static_cast<std::uint32_t>(i));
  tree[u"Files/"] = {};
  tree[u"Files/Dir1/"] = {};
  tree[u"Files/Dir1/gendict.er"] = Pattern(70000, 20);
  tree[u"Files/Dir1/flex"] = Pattern(300, 21);
  tree[u"BaseInfo/"] = {};
  tree[u"BaseInfo/Info"] = Pattern(200, 22);
  for (const char16_t* name : {u"_", u"Ab", u"aZ", u"a_", u"zz", u"\u00C4pfel", u"\u017D\u00FCrich", u"\u041C\u0415\u0414",
                               u"0123456789012345678901234567890"})
    tree[name] = Pattern(100, static_cast<std::uint32_t>(name[0]));
  return tree;
}

HRESULT Write(const StorageApi& api, const std::string& path, const Tree& tree) {
  ComPtr<IStorage> root;
  HRESULT hr = api.create(path, kCreate, root.Put());
  if (FAILED(hr)) return hr;
  std::map<std::u16string, ComPtr<IStorage>> open{{u"", root}};
  for (const auto& [name, bytes] : tree) {
    const std::size_t slash = name.find_last_of(u'/', name.size() - 2);
    const std::u16string parent = slash == std::u16string::npos ? u"" : name.substr(0, slash + 1);
    const std::u16string leaf = name.substr(parent.size());
    if (leaf.back() == u'/') {
      ComPtr<IStorage> storage;
      hr = open[parent]->CreateStorage(O(leaf.substr(0, leaf.size() - 1)), kCreate, 0, 0, storage.Put());
      open[name] = storage;
    } else {
      hr = WriteStream(open[parent].Get(), leaf, bytes);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Reads back every element of tree by its exact name (not by listing, which
// hides ordering faults), and checks the listing holds nothing else.
void ExpectTree(const StorageApi& api, const std::string& path, const Tree& tree) {
  ComPtr<IStorage> root;
  ASSERT_EQ(api.open(path, kRead, root.Put()), S_OK) << api.name;
  std::function<void(IStorage*, const std::u16string&)> check = [&](IStorage* storage, const std::u16string& prefix) {
    std::size_t expectedChildren = 0;
    for (const auto& [name, bytes] : tree) {
      if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
      const std::u16string rest = name.substr(prefix.size());
      const std::size_t slash = rest.find(u'/');
      if (slash != std::u16string::npos && slash + 1 != rest.size()) continue;  // deeper
      ++expectedChildren;
      if (slash == std::u16string::npos) {
        HRESULT hr;
        const auto got = ReadStream(storage, rest, &hr);
        EXPECT_EQ(hr, S_OK) << api.name << " " << std::string(name.begin(), name.end());
        EXPECT_TRUE(got == bytes) << api.name << " bytes of " << std::string(name.begin(), name.end());
      } else {
        ComPtr<IStorage> sub;
        ASSERT_EQ(storage->OpenStorage(O(rest.substr(0, slash)), nullptr, kRead, nullptr, 0, sub.Put()), S_OK);
        check(sub.Get(), name);
      }
    }
    EXPECT_EQ(List(storage).size(), expectedChildren) << api.name;
  };
  check(root.Get(), u"");
}

TEST(PlatformInterop, EngineFilesOpenInThePlatform) {
  const std::string path = NewPath("ours");
  ASSERT_EQ(Write(Engine(), path, Sample()), S_OK);
  ExpectTree(Platform(), path, Sample());
}

TEST(PlatformInterop, PlatformFilesOpenInTheEngine) {
  const std::string path = NewPath("theirs");
  ASSERT_EQ(Write(Platform(), path, Sample()), S_OK);
  ExpectTree(Engine(), path, Sample());
}

// The platform ends its DIFAT with FREESECT and leaves every node red.
TEST(PlatformInterop, LargePlatformFilesWithDifatSectorsOpen) {
  Tree tree;
  for (std::uint32_t i = 0; i < 8; ++i) tree[W("big" + std::to_string(i))] = Pattern(1 << 20, i);
  const std::string path = NewPath("difat");
  ASSERT_EQ(Write(Platform(), path, tree), S_OK);
  EXPECT_GT(CheckFormat(ReadFileBytes(Native(path))).difatSectors, 0u);
  ExpectTree(Engine(), path, tree);
}

TEST(PlatformInterop, ManySiblingsBothWays) {
  Tree tree;
  for (int i = 0; i < 1000; ++i) tree[W("n" + std::to_string(i * 7919 % 1000))] = Pattern(i % 80, i);
  const std::string ours = NewPath("siblings");
  ASSERT_EQ(Write(Engine(), ours, tree), S_OK);
  ExpectTree(Platform(), ours, tree);
  const std::string theirs = NewPath("siblings");
  ASSERT_EQ(Write(Platform(), theirs, tree), S_OK);
  ExpectTree(Engine(), theirs, tree);
}

// A platform file changed in place by the engine: elements destroyed,
// storages and streams added, streams rewritten across the 4096 cutoff both
// ways. The platform then reads exactly the new tree.
TEST(PlatformInterop, PlatformFileModifiedInPlaceByTheEngine) {
  const std::string path = NewPath("modified");
  Tree tree = Sample();
  ASSERT_EQ(Write(Platform(), path, tree), S_OK);
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().open(path, kWrite, root.Put()), S_OK);
    ASSERT_EQ(root->DestroyElement(O(u"BaseInfo")), S_OK);
    ASSERT_EQ(root->DestroyElement(O(u"size1048576")), S_OK);
    for (auto it = tree.begin(); it != tree.end();)
      it = it->first.rfind(u"BaseInfo/", 0) == 0 || it->first == u"size1048576" ? tree.erase(it) : std::next(it);
    ASSERT_EQ(WriteStream(root.Get(), u"size4095", Pattern(9000, 50)), S_OK);
    tree[u"size4095"] = Pattern(9000, 50);
    ASSERT_EQ(WriteStream(root.Get(), u"size4097", Pattern(10, 51)), S_OK);
    tree[u"size4097"] = Pattern(10, 51);
    ComPtr<IStorage> added;
    ASSERT_EQ(root->CreateStorage(O(u"Users"), kCreate, 0, 0, added.Put()), S_OK);
    ASSERT_EQ(WriteStream(added.Get(), u"list", Pattern(5000, 52)), S_OK);
    tree[u"Users/"] = {};
    tree[u"Users/list"] = Pattern(5000, 52);
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
  }
  ExpectTree(Platform(), path, tree);
  ExpectTree(Engine(), path, tree);
}

// Writes tests/data/compound/platform-written.cfb, the platform's file that
// the Linux build's tests modify and hand to olefile. Run by hand:
//   zx_test_compound.exe --gtest_also_run_disabled_tests --gtest_filter=*WriteFixture
TEST(PlatformInterop, DISABLED_WriteFixture) {
  Tree tree = Sample();
  tree.erase(u"size1048576");
  const std::string path = ScratchFolder() + "\\platform-written.cfb";
  ASSERT_EQ(Write(Platform(), path, tree), S_OK);
  WriteFileBytes(std::string(ZX_SOURCE_DIR) + "/tests/data/compound/platform-written.cfb", ReadFileBytes(path));
}

}  // namespace
}  // namespace zx::test::compound

#endif
