// The one buffer through which a save or a load copies its files: as large
// as the largest file so far, up to kMostCopyChunk, so that big files go in
// few calls and small ones take no more memory than they need. A chunk of
// 64 KiB stays in the processor's cache between the read and the write:
// measured on Linux, a load and a save of big files take a fifth less time
// than with chunks of 1 MiB, and under Wine as long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zx::storage {

inline constexpr std::size_t kMostCopyChunk = std::size_t{1} << 16;

class CopyBuffer {
 public:
  // The buffer for copying length bytes; Size() tells how much of them one
  // chunk takes.
  char* For(std::uint64_t length) {
    const std::size_t want = length < kMostCopyChunk ? static_cast<std::size_t>(length) : kMostCopyChunk;
    if (bytes_.size() < want) {
      bytes_.clear();
      bytes_.shrink_to_fit();  // never two buffers at once
      bytes_.resize(want);
    }
    return bytes_.data();
  }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::vector<char> bytes_;
};

}  // namespace zx::storage
