// A read-only image in memory.
#include <algorithm>
#include <cstring>

#include "platform/compound/backing.h"
#include "platform/compound/status.h"

namespace zx::compound {
namespace {

// Holds its own copy of the image, so the caller's buffer need not outlive it. Writing and
// resizing are refused with STG_E_ACCESSDENIED.
class Memory final : public Backing {
 public:
  Memory(const void* data, std::size_t size)
      : bytes_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    // Tested before the subtraction below, which would wrap round for an offset past the end.
    if (offset >= bytes_.size()) return 0;
    // From a 10-byte image, a read of 8 bytes at offset 6 answers 4.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size() - offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  void WriteAt(std::uint64_t, const void*, std::size_t) override { Fail(STG_E_ACCESSDENIED); }
  std::uint64_t Size() override { return bytes_.size(); }
  void SetSize(std::uint64_t) override { Fail(STG_E_ACCESSDENIED); }
  void Sync() override {}

 private:
  std::vector<std::uint8_t> bytes_;
};

// Works directly on the caller's vector and does not own it. Growing the vector may move its
// bytes, so pointers into it do not survive a WriteAt or SetSize.
class WritableMemory final : public Backing {
 public:
  explicit WritableMemory(std::vector<std::uint8_t>* image) : image_(image) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (offset >= image_->size()) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, image_->size() - offset));
    std::memcpy(buffer, image_->data() + offset, n);
    return n;
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    // Held to what a test image may reasonably grow to.
    if (offset + size > (std::uint64_t{1} << 30)) Fail(STG_E_MEDIUMFULL);
    // A write past the end fills the gap with zeros: 2 bytes at offset 8 of a 4-byte image make it
    // 10 bytes long, with bytes 4 to 7 zero.
    if (offset + size > image_->size()) image_->resize(static_cast<std::size_t>(offset + size));
    std::memcpy(image_->data() + offset, buffer, size);
  }
  std::uint64_t Size() override { return image_->size(); }
  void SetSize(std::uint64_t size) override {
    if (size > (std::uint64_t{1} << 30)) Fail(STG_E_MEDIUMFULL);
    // Shrinking drops the tail; growing appends zeros, as ftruncate does for a file.
    image_->resize(static_cast<std::size_t>(size));
  }
  void Sync() override {}

 private:
  std::vector<std::uint8_t>* image_;
};

}  // namespace

std::unique_ptr<Backing> WritableMemoryBacking(std::vector<std::uint8_t>* image) {
  return std::make_unique<WritableMemory>(image);
}

std::unique_ptr<Backing> MemoryBacking(const void* data, std::size_t size) {
  return std::make_unique<Memory>(data, size);
}

}  // namespace zx::compound
