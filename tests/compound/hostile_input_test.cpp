// Crafted broken files (tests/data/compound/make_hostile.py): each opens and
// reads to a clean STG_E_* status, or, where the data is still well defined,
// to exactly the right bytes. Only our engine is given them: the platform
// under Wine hangs on the cycles.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/compound/compound.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

std::string DataFolder() { return std::string(ZX_SOURCE_DIR) + "/tests/data/compound/"; }

std::vector<std::uint8_t> Expected(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
  return bytes;
}

// Opens, lists every storage and reads every stream; the first failure, or
// S_OK with every stream's bytes by path.
HRESULT Walk(IStorage* storage, const std::string& prefix, std::map<std::string, std::vector<std::uint8_t>>& out) {
  HRESULT status;
  const std::vector<Child> children = List(storage, &status);
  if (FAILED(status)) return status;
  for (const Child& child : children) {
    const std::string path = prefix + std::string(child.name.begin(), child.name.end());
    if (child.type == STGTY_STORAGE) {
      ComPtr<IStorage> sub;
      status = storage->OpenStorage(O(child.name), nullptr, kRead, nullptr, 0, sub.Put());
      if (FAILED(status)) return status;
      status = Walk(sub.Get(), path + "/", out);
    } else {
      out[path] = ReadStream(storage, child.name, &status);
    }
    if (FAILED(status)) return status;
  }
  return S_OK;
}

struct Case {
  std::string name;
  bool ok;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::ifstream list(DataFolder() + "hostile.txt");
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Case c;
    std::string expectation;
    words >> c.name >> expectation;
    c.ok = expectation == "ok";
    cases.push_back(c);
  }
  return cases;
}

bool IsStorageStatus(HRESULT status) { return (static_cast<std::uint32_t>(status) & 0xFFFF0000u) == 0x80030000u; }

void Expect(const Case& c, HRESULT opened, IStorage* root) {
  HRESULT status = opened;
  std::map<std::string, std::vector<std::uint8_t>> streams;
  if (SUCCEEDED(status)) status = Walk(root, "", streams);
  if (!c.ok) {
    EXPECT_TRUE(FAILED(status) && IsStorageStatus(status)) << c.name << ": 0x" << std::hex << status;
    return;
  }
  ASSERT_EQ(status, S_OK) << c.name;
  const std::map<std::string, std::vector<std::uint8_t>> expected = {
      {"big", Expected(5000, 1)}, {"small", Expected(100, 2)}, {"dir/inner", Expected(40, 3)}};
  EXPECT_TRUE(streams == expected) << c.name;
}

TEST(HostileInput, EveryCraftedFileEndsCleanly) {
  const std::vector<Case> cases = Cases();
  ASSERT_GE(cases.size(), 40u);
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> image = ReadFileBytes(DataFolder() + "hostile/" + c.name + ".cfb");
    ASSERT_FALSE(image.empty() && c.name != "empty") << c.name;
    {
      ComPtr<IStorage> root;
      const HRESULT opened = zx::compound::OpenImage(image.data(), image.size(), root.Put());
      Expect(c, opened, root.Get());
    }
    // The same from a file, opened for writing: nothing is handed out or
    // changed either.
    const std::string path = NewPath(c.name);
    WriteFileBytes(Native(path), image);
    {
      ComPtr<IStorage> root;
      const HRESULT opened = Engine().open(path, kWrite, root.Put());
      Expect(c, opened, root.Get());
    }
    if (!c.ok) {
      EXPECT_TRUE(ReadFileBytes(Native(path)) == image) << c.name << " was changed";
    }
  }
}

// Every single-byte change of the header and the directory, and cutting the
// file at every sector: the engine answers a status or correct data.
TEST(HostileInput, MutatedFilesNeverCrashOrHang) {
  const std::vector<std::uint8_t> base = ReadFileBytes(DataFolder() + "hostile/valid.cfb");
  ASSERT_FALSE(base.empty());
  std::vector<std::vector<std::uint8_t>> images;
  for (std::size_t at = 0; at < 512 + 3 * 512; at += 1) {
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x7F}, std::uint8_t{0x03}}) {
      std::vector<std::uint8_t> image = base;
      image[at] = value;
      images.push_back(std::move(image));
    }
  }
  for (std::size_t length = 0; length < base.size(); length += 97) images.emplace_back(base.begin(), base.begin() + length);
  std::size_t opened = 0;
  for (const auto& image : images) {
    ComPtr<IStorage> root;
    const HRESULT status = zx::compound::OpenImage(image.data(), image.size(), root.Put());
    if (FAILED(status)) {
      EXPECT_TRUE(IsStorageStatus(status)) << std::hex << status;
      continue;
    }
    ++opened;
    std::map<std::string, std::vector<std::uint8_t>> streams;
    const HRESULT walked = Walk(root.Get(), "", streams);
    if (FAILED(walked)) {
      EXPECT_TRUE(IsStorageStatus(walked)) << std::hex << walked;
    }
  }
  EXPECT_GT(opened, 0u);
}

}  // namespace
}  // namespace zx::test::compound
