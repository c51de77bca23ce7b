#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/compound/backing.h"

namespace zx::compound {
namespace {

// Reading a file's directory, tables and small streams asks for one sector
// or less at a time; each such read from the system costs as much as a read
// of many sectors, and more the larger the file. Small reads are served from
// blocks read ahead of them. A walk of the file reads its directory, its
// tables and its small streams' sectors side by side, each in the file's
// order: one block for each of them keeps each read ahead in use, where a
// single block would be read again for every switch between them.
constexpr std::size_t kBlock = 16 * 1024;
constexpr std::size_t kBlocks = 8;

class ReadAhead final : public Backing {
 public:
  explicit ReadAhead(std::unique_ptr<Backing> inner) : inner_(std::move(inner)) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (size >= kBlock) return inner_->ReadAt(offset, buffer, size);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      const std::uint64_t at = offset + done;
      const Block* block = Holding(at);
      if (!block) block = Fill(at);
      if (!block) break;  // the end of the file
      const std::size_t from = static_cast<std::size_t>(at - block->start);
      const std::size_t n = std::min(size - done, block->bytes.size() - from);
      std::memcpy(out + done, block->bytes.data() + from, n);
      done += n;
    }
    return done;
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    Forget();
    inner_->WriteAt(offset, buffer, size);
  }
  std::uint64_t Size() override { return inner_->Size(); }
  void SetSize(std::uint64_t size) override {
    Forget();
    inner_->SetSize(size);
  }
  void Sync() override { inner_->Sync(); }
  void Flush() override { inner_->Flush(); }
  std::string Path() const override { return inner_->Path(); }
  void Renamed(const std::string& path) override { inner_->Renamed(path); }

 private:
  struct Block {
    std::uint64_t start = 0;
    std::vector<std::uint8_t> bytes;  // empty: holds nothing
    std::uint64_t used = 0;           // when it was last read from
  };

  Block* Holding(std::uint64_t offset) {
    for (Block& block : blocks_)
      if (!block.bytes.empty() && offset >= block.start && offset < block.start + block.bytes.size()) {
        block.used = ++clock_;
        return &block;
      }
    return nullptr;
  }

  // Reads the aligned block holding offset in place of the one read from
  // longest ago; null when nothing lies there.
  Block* Fill(std::uint64_t offset) {
    Block* oldest = &blocks_[0];
    for (Block& block : blocks_)
      if (block.used < oldest->used) oldest = &block;
    oldest->start = offset - offset % kBlock;
    oldest->bytes.resize(kBlock);
    oldest->bytes.resize(inner_->ReadAt(oldest->start, oldest->bytes.data(), kBlock));
    oldest->used = ++clock_;
    return offset < oldest->start + oldest->bytes.size() ? oldest : nullptr;
  }

  void Forget() {
    for (Block& block : blocks_) block.bytes.clear();
  }

  std::unique_ptr<Backing> inner_;
  std::array<Block, kBlocks> blocks_;
  std::uint64_t clock_ = 0;
};

}  // namespace

std::unique_ptr<Backing> ReadAheadBacking(std::unique_ptr<Backing> inner) {
  return std::make_unique<ReadAhead>(std::move(inner));
}

}  // namespace zx::compound
