/*
 * Buffers a run of adjoining writes and passes it to the inner backing as one write, at the latest
 * when it reaches 1 MiB. Reads, size queries, size changes and syncs call Flush first, so the
 * inner backing is up to date before it is used. The run covers the bytes from start_ to start_
 * plus the size of pending_.
 */
#include <vector>

#include "platform/compound/backing.h"

namespace zx::compound {
namespace {

constexpr std::size_t kGatherLimit = 1 << 20;

class Gathering final : public Backing {
 public:
  explicit Gathering(std::unique_ptr<Backing> inner) : inner_(std::move(inner)) {}
  // Nothing is left unwritten when the file closes normally.
  ~Gathering() override {
    // A destructor must not throw, so an error here is lost; a caller that needs to know calls
    // Flush or Sync first.
    try {
      Flush();
    } catch (...) {
    }
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    Flush();
    return inner_->ReadAt(offset, buffer, size);
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    // With start_ 100 and 20 bytes pending, a write at 120 joins the run; one at 119 or 130
    // flushes it.
    if (!pending_.empty() && offset != start_ + pending_.size()) Flush();
    if (pending_.empty()) start_ = offset;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // A large write with nothing pending gains nothing from the buffer and skips the copy.
    if (pending_.empty() && size >= kGatherLimit) {
      inner_->WriteAt(offset, bytes, size);
      return;
    }
    pending_.insert(pending_.end(), bytes, bytes + size);
    if (pending_.size() >= kGatherLimit) Flush();
  }
  std::uint64_t Size() override {
    Flush();
    return inner_->Size();
  }
  void SetSize(std::uint64_t size) override {
    Flush();
    inner_->SetSize(size);
  }
  void Sync() override {
    Flush();
    inner_->Sync();
  }
  std::string Path() const override { return inner_->Path(); }
  void Renamed(const std::string& path) override { inner_->Renamed(path); }
  void Flush() override {
    if (pending_.empty()) return;
    std::vector<std::uint8_t> bytes;
    // Emptied before the write, so a run whose write throws is not written again by a later Flush
    // or the destructor.
    bytes.swap(pending_);
    inner_->WriteAt(start_, bytes.data(), bytes.size());
    bytes.clear();
    pending_.swap(bytes);  // keeps the capacity for the next run
  }

 private:
  std::unique_ptr<Backing> inner_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t start_ = 0;
};

}  // namespace

std::unique_ptr<Backing> GatheringBacking(std::unique_ptr<Backing> inner) {
  return std::make_unique<Gathering>(std::move(inner));
}

}  // namespace zx::compound
