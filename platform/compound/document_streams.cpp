// Stream data: streams under 4096 bytes live in the mini stream (64-byte
// mini sectors), larger ones in regular sectors. Bytes are moved in runs of
// adjacent sectors, one system call per run.
#include <algorithm>

#include "platform/compound/document.h"
#include "platform/compound/status.h"

namespace zx::compound {
namespace {

// The largest stream we write: a version 3 file stays below 2 GB anyway; a
// version 4 file is held to 1 TiB.
constexpr std::uint64_t kMaxStreamSize = 1ull << 40;

}  // namespace

StreamChain Document::LoadChain(std::uint32_t id) const {
  StreamChain chain;
  const Entry& e = dir_[id];
  chain.mini = e.size < kMiniStreamCutoff;
  if (e.size == 0) return chain;
  const std::vector<std::uint32_t>& table = chain.mini ? miniFat_ : fat_;
  // Chains were checked when the file was read; the bound guards our own.
  for (std::uint32_t at = e.start; at != kEndOfChain && at < table.size() && chain.sectors.size() <= table.size();
       at = table[at])
    chain.sectors.push_back(at);
  return chain;
}

std::uint64_t Document::MiniOffset(std::uint32_t miniSector) const {
  const std::uint64_t byte = static_cast<std::uint64_t>(miniSector) * kMiniSectorSize;
  return FileOffset(miniChain_[byte >> sectorShift_]) + (byte & (sectorSize_ - 1));
}

// Reads into readInto or writes writeFrom over [position, position + size),
// which the chain covers.
void Document::Transfer(const StreamChain& chain, std::uint64_t position, void* readInto, const void* writeFrom,
                        std::size_t size) {
  const std::uint32_t shift = chain.mini ? kMiniSectorShift : sectorShift_;
  const std::uint64_t unit = std::uint64_t{1} << shift;
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = position + done;
    std::size_t k = static_cast<std::size_t>(at >> shift);
    const std::uint64_t within = at & (unit - 1);
    auto offsetOf = [&](std::size_t index) {
      return chain.mini ? MiniOffset(chain.sectors[index]) : FileOffset(chain.sectors[index]);
    };
    const std::uint64_t start = offsetOf(k) + within;
    std::uint64_t length = std::min<std::uint64_t>(unit - within, size - done);
    // Extend the run while the next unit follows on in the file.
    std::uint64_t runEnd = offsetOf(k) + unit;
    while (done + length < size && k + 1 < chain.sectors.size() && offsetOf(k + 1) == runEnd) {
      ++k;
      runEnd += unit;
      length = std::min<std::uint64_t>(runEnd - start, size - done);
    }
    if (readInto) {
      if (backing_->ReadAt(start, static_cast<std::uint8_t*>(readInto) + done, length) != length) Fail(STG_E_READFAULT);
    } else {
      WriteBytes(start, static_cast<const std::uint8_t*>(writeFrom) + done, length);
    }
    done += length;
  }
}

std::size_t Document::Read(std::uint32_t id, const StreamChain& chain, std::uint64_t position, void* buffer,
                           std::size_t size) {
  const std::uint64_t length = dir_[id].size;
  if (position >= length) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - position));
  Transfer(chain, position, buffer, nullptr, n);
  return n;
}

void Document::EnsureCapacity(std::uint32_t id, StreamChain& chain, std::uint64_t size) {
  const std::uint64_t unit = chain.mini ? kMiniSectorSize : sectorSize_;
  const std::uint64_t needed = (size + unit - 1) / unit;
  chain.sectors.reserve(static_cast<std::size_t>(needed));
  if (!chain.mini && needed > chain.sectors.size()) AppendFreshRun(id, chain, needed - chain.sectors.size());
  while (chain.sectors.size() < needed) AppendToChain(id, chain, chain.mini ? AllocateMiniSector() : AllocateSector());
}

// The common case of a growing stream: a run of sectors at the end of the
// file, linked in one pass. Taken only when nothing freed waits for reuse and
// the FAT already covers the run; otherwise sectors come one by one.
void Document::AppendFreshRun(std::uint32_t id, StreamChain& chain, std::uint64_t count) {
  if (!reusable_.empty() || count < 2) return;
  const std::uint64_t first = fileSectors_;
  const std::uint64_t end = first + count;
  if (end > fat_.size() || FileOffset(static_cast<std::uint32_t>(end - 1)) + sectorSize_ > (version_ == 3 ? kVersion3MaxFileSize : kRangeLockOffset))
    return;
  for (std::uint64_t s = first; s < end; ++s) fat_[s] = s + 1 < end ? static_cast<std::uint32_t>(s + 1) : kEndOfChain;
  touchedSectors_.emplace_back(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - 1));
  for (std::uint64_t f = first / perSector_; f <= (end - 1) / perSector_; ++f) dirtyFat_.insert(static_cast<std::uint32_t>(f));
  changed_ = true;
  fileSectors_ = static_cast<std::uint32_t>(end);
  const std::uint32_t head = static_cast<std::uint32_t>(first);
  if (chain.sectors.empty()) {
    dir_[id].start = head;
    Touch(id);
  } else {
    SetFat(chain.sectors.back(), head);
  }
  for (std::uint64_t s = first; s < end; ++s) chain.sectors.push_back(static_cast<std::uint32_t>(s));
}

// Sectors in [from, to) that the file on disk uses are replaced by copies in
// free sectors before they are written.
void Document::CopyOnWrite(std::uint32_t id, StreamChain& chain, std::uint64_t from, std::uint64_t to) {
  if (from >= to) return;
  const std::uint32_t shift = chain.mini ? kMiniSectorShift : sectorShift_;
  const std::size_t unit = std::size_t{1} << shift;
  std::vector<std::uint8_t> copy;
  for (std::size_t k = static_cast<std::size_t>(from >> shift); k <= static_cast<std::size_t>((to - 1) >> shift); ++k) {
    const std::uint32_t old = chain.sectors[k];
    if (!(chain.mini ? miniCommitted_[old] : committed_[old])) continue;
    copy.resize(unit);
    StreamChain single{chain.mini, {old}};
    Transfer(single, 0, copy.data(), nullptr, unit);
    const std::uint32_t fresh = chain.mini ? AllocateMiniSector() : AllocateSector();
    const std::uint32_t next = k + 1 < chain.sectors.size() ? chain.sectors[k + 1] : kEndOfChain;
    if (chain.mini) {
      SetMiniFat(fresh, next);
      if (k > 0) SetMiniFat(chain.sectors[k - 1], fresh);
      FreeMiniSector(old);
    } else {
      SetFat(fresh, next);
      if (k > 0) SetFat(chain.sectors[k - 1], fresh);
      FreeSector(old);
    }
    if (k == 0) {
      dir_[id].start = fresh;
      Touch(id);
    }
    chain.sectors[k] = fresh;
    single.sectors[0] = fresh;
    Transfer(single, 0, nullptr, copy.data(), unit);
  }
}

// Moves the first keep bytes between the mini stream and regular sectors.
void Document::ChangeKind(std::uint32_t id, StreamChain& chain, bool toMini, std::uint64_t keep) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(keep));
  if (keep) Transfer(chain, 0, bytes.data(), nullptr, bytes.size());
  FreeChain(chain);
  chain.sectors.clear();
  chain.mini = toMini;
  dir_[id].start = kEndOfChain;
  Touch(id);
  EnsureCapacity(id, chain, keep);
  if (keep) Transfer(chain, 0, nullptr, bytes.data(), bytes.size());
}

void Document::Zero(std::uint32_t id, StreamChain& chain, std::uint64_t from, std::uint64_t to) {
  (void)id;
  static const std::vector<std::uint8_t> zeros(64 * 1024, 0);
  while (from < to) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), to - from));
    Transfer(chain, from, nullptr, zeros.data(), n);
    from += n;
  }
}

// Sets the size; bytes from the old end up to zeroEnd become zeros.
void Document::ResizeTo(std::uint32_t id, StreamChain& chain, std::uint64_t size, std::uint64_t zeroEnd) {
  if (size > kMaxStreamSize) Fail(STG_E_MEDIUMFULL);
  const std::uint64_t old = dir_[id].size;
  if (size == old) return;
  const bool mini = size < kMiniStreamCutoff;
  if (mini != chain.mini) {
    if (chain.sectors.empty())
      chain.mini = mini;
    else
      ChangeKind(id, chain, mini, std::min(old, size));
  }
  if (size > old) {
    EnsureCapacity(id, chain, size);
    dir_[id].size = size;
    // The old last sector may still hold bytes of the file on disk past the
    // present end (after a shrink): it is copied before it changes.
    CopyOnWrite(id, chain, old, size);
    Zero(id, chain, old, std::min(zeroEnd, size));
    if (zeroEnd >= size) PadLastSector(id, chain, size);
  } else {
    const std::uint64_t unit = chain.mini ? kMiniSectorSize : sectorSize_;
    const std::size_t keep = static_cast<std::size_t>((size + unit - 1) / unit);
    if (keep < chain.sectors.size()) {
      StreamChain tail{chain.mini, std::vector<std::uint32_t>(chain.sectors.begin() + keep, chain.sectors.end())};
      FreeChain(tail);
      chain.sectors.resize(keep);
      if (keep == 0) {
        dir_[id].start = kEndOfChain;
      } else if (chain.mini) {
        SetMiniFat(chain.sectors.back(), kEndOfChain);
      } else {
        SetFat(chain.sectors.back(), kEndOfChain);
      }
    }
    dir_[id].size = size;
  }
  Touch(id);
}

void Document::Resize(std::uint32_t id, StreamChain& chain, std::uint64_t size) {
  if (size > dir_[id].size) ReserveSpace(id, chain, size - dir_[id].size);
  ResizeTo(id, chain, size, size);
}

void Document::Write(std::uint32_t id, StreamChain& chain, std::uint64_t position, const void* buffer,
                     std::size_t size) {
  if (size == 0) return;
  if (position > kMaxStreamSize || size > kMaxStreamSize - position) Fail(STG_E_MEDIUMFULL);
  const std::uint64_t end = position + size;
  if (end > dir_[id].size) ReserveSpace(id, chain, end - dir_[id].size);
  const std::uint64_t old = dir_[id].size;
  if (end > old) ResizeTo(id, chain, end, std::max(old, position));
  // Sectors the file on disk uses are copied first; a new stream's sectors
  // never are.
  CopyOnWrite(id, chain, position, end);
  Transfer(chain, position, nullptr, buffer, size);
  PadLastSector(id, chain, end);
}

// A write that reaches the end of a stream in regular sectors fills the rest
// of its last sector with zeros, so that the file never ends inside a sector,
// even when the writer dies before its next commit point.
void Document::PadLastSector(std::uint32_t id, const StreamChain& chain, std::uint64_t writeEnd) {
  const std::uint64_t size = dir_[id].size;
  if (chain.mini || writeEnd < size || size % sectorSize_ == 0 || chain.sectors.empty()) return;
  static const std::vector<std::uint8_t> zeros(4096, 0);
  const std::size_t last = static_cast<std::size_t>((size - 1) >> sectorShift_);
  const std::uint32_t within = static_cast<std::uint32_t>(size & (sectorSize_ - 1));
  WriteBytes(FileOffset(chain.sectors[last]) + within, zeros.data(), sectorSize_ - within);
}

}  // namespace zx::compound
