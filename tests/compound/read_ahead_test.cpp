// Small reads of a file opened for reading come from blocks read ahead: the
// bytes are those of the file wherever the reads fall, and a walk reading
// several parts of the file side by side reads each block of it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/compound/backing.h"

namespace {

constexpr std::uint64_t kBlock = 16 * 1024;

// A file in memory that counts the reads asked of it and the blocks they
// covered.
class CountingFile final : public zx::compound::Backing {
 public:
  explicit CountingFile(std::vector<std::uint8_t>* bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    ++reads;
    if (offset >= bytes_->size()) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_->size() - offset));
    std::memcpy(buffer, bytes_->data() + offset, n);
    return n;
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    if (bytes_->size() < offset + size) bytes_->resize(offset + size);
    std::memcpy(bytes_->data() + offset, buffer, size);
  }
  std::uint64_t Size() override { return bytes_->size(); }
  void SetSize(std::uint64_t size) override { bytes_->resize(size); }
  void Sync() override {}
  int reads = 0;

 private:
  std::vector<std::uint8_t>* bytes_;
};

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

TEST(ReadAheadTest, ReadsAnywhereGiveTheFilesBytes) {
  // A size that ends inside a block, so that reads meet the end of the file.
  std::vector<std::uint8_t> bytes = Pattern(static_cast<std::size_t>(20 * kBlock + 1234));
  auto* file = new CountingFile(&bytes);
  std::unique_ptr<zx::compound::Backing> reader = zx::compound::ReadAheadBacking(std::unique_ptr<CountingFile>(file));
  std::mt19937 random(7);
  std::vector<std::uint8_t> got(static_cast<std::size_t>(kBlock) + 100);
  for (int i = 0; i < 4000; ++i) {
    const std::uint64_t offset = random() % (bytes.size() + 600);
    const std::size_t size = static_cast<std::size_t>(random() % (i % 10 == 0 ? kBlock + 100 : 700));
    const std::size_t expected =
        offset >= bytes.size() ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size() - offset));
    ASSERT_EQ(reader->ReadAt(offset, got.data(), size), expected) << "at " << offset << " size " << size;
    ASSERT_EQ(std::memcmp(got.data(), bytes.data() + offset, expected), 0) << "at " << offset << " size " << size;
  }
}

TEST(ReadAheadTest, PartsReadSideBySideReadEachBlockOnce) {
  // Eight parts of the file, each read through in small pieces in the
  // file's order, taking turns: as a walk reads the directory, the tables
  // and the small streams' sectors.
  constexpr int kParts = 8;
  constexpr std::uint64_t kPartSize = 4 * kBlock;
  std::vector<std::uint8_t> bytes = Pattern(static_cast<std::size_t>(kParts * kPartSize));
  auto* file = new CountingFile(&bytes);
  std::unique_ptr<zx::compound::Backing> reader = zx::compound::ReadAheadBacking(std::unique_ptr<CountingFile>(file));
  std::uint8_t got[64];
  for (std::uint64_t at = 0; at < kPartSize; at += sizeof got)
    for (int part = 0; part < kParts; ++part) {
      const std::uint64_t offset = part * kPartSize + at;
      ASSERT_EQ(reader->ReadAt(offset, got, sizeof got), sizeof got);
      ASSERT_EQ(std::memcmp(got, bytes.data() + offset, sizeof got), 0);
    }
  EXPECT_EQ(file->reads, static_cast<int>(bytes.size() / kBlock));
}

TEST(ReadAheadTest, ReadsAfterAWriteOrANewSizeSeeThem) {
  std::vector<std::uint8_t> bytes = Pattern(static_cast<std::size_t>(4 * kBlock));
  auto* file = new CountingFile(&bytes);
  std::unique_ptr<zx::compound::Backing> reader = zx::compound::ReadAheadBacking(std::unique_ptr<CountingFile>(file));
  std::uint8_t got[16];
  for (std::uint64_t block = 0; block < 4; ++block) ASSERT_EQ(reader->ReadAt(block * kBlock, got, sizeof got), sizeof got);
  const std::uint8_t written[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  reader->WriteAt(2 * kBlock + 8, written, sizeof written);
  ASSERT_EQ(reader->ReadAt(2 * kBlock + 8, got, sizeof got), sizeof got);
  EXPECT_EQ(std::memcmp(got, written, sizeof got), 0);
  reader->SetSize(kBlock + 4);
  EXPECT_EQ(reader->ReadAt(3 * kBlock, got, sizeof got), 0u);
  EXPECT_EQ(reader->ReadAt(kBlock, got, sizeof got), 4u);
}

}  // namespace
