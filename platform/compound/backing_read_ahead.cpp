#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/compound/backing.h"

namespace zx::compound {
namespace {

// Reading a file's directory, tables and small streams asks for one sector
// or less at a time; each such read from the system costs as much as a read
// of many sectors, and more the larger the file. Small reads are served from
// one block read ahead of them.
constexpr std::size_t kBlock = 16 * 1024;

class ReadAhead final : public Backing {
 public:
  explicit ReadAhead(std::unique_ptr<Backing> inner) : inner_(std::move(inner)) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (size >= kBlock) return inner_->ReadAt(offset, buffer, size);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
      const std::uint64_t at = offset + done;
      if (at < start_ || at >= start_ + block_.size()) {
        if (!Fill(at)) break;  // the end of the file
      }
      const std::size_t from = static_cast<std::size_t>(at - start_);
      const std::size_t n = std::min(size - done, block_.size() - from);
      std::memcpy(out + done, block_.data() + from, n);
      done += n;
    }
    return done;
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    block_.clear();
    inner_->WriteAt(offset, buffer, size);
  }
  std::uint64_t Size() override { return inner_->Size(); }
  void SetSize(std::uint64_t size) override {
    block_.clear();
    inner_->SetSize(size);
  }
  void Sync() override { inner_->Sync(); }
  void Flush() override { inner_->Flush(); }
  std::string Path() const override { return inner_->Path(); }
  void Renamed(const std::string& path) override { inner_->Renamed(path); }

 private:
  // The aligned block holding offset; false when nothing lies there.
  bool Fill(std::uint64_t offset) {
    start_ = offset - offset % kBlock;
    block_.resize(kBlock);
    block_.resize(inner_->ReadAt(start_, block_.data(), kBlock));
    return offset < start_ + block_.size();
  }

  std::unique_ptr<Backing> inner_;
  std::vector<std::uint8_t> block_;
  std::uint64_t start_ = 0;
};

}  // namespace

std::unique_ptr<Backing> ReadAheadBacking(std::unique_ptr<Backing> inner) {
  return std::make_unique<ReadAhead>(std::move(inner));
}

}  // namespace zx::compound
