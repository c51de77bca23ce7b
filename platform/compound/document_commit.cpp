// Commit points: every changed directory, mini-FAT, FAT and DIFAT sector is
// moved to a sector the file on disk does not use and written there; the
// header, written last, switches the file over in one write. Commit and the
// release of the root also sync before the header and after it.
#include <algorithm>
#include <vector>

#include "platform/compound/document.h"
#include "platform/compound/status.h"

namespace zx::compound {

// Turns the in-memory directory and allocation tables back into the bytes of the file. The dirty
// sets name what to write: CommitPoint moves those sectors, serialises them, writes the header and
// then brings committed_ and the reusable sets up to date. The FAT must move last, because the
// moves before it change its entries. Flush and Close both go through CommitPoint, and Close trims
// the file afterwards.
void Document::SerializeEntry(const Entry& e, std::uint8_t* p) {
  std::fill(p, p + kDirEntrySize, std::uint8_t{0});
  // An empty slot still needs kNoStream in its links, since 0 is the number of the root entry.
  Put32(p + 68, e.type == kTypeEmpty ? kNoStream : e.left);
  Put32(p + 72, e.type == kTypeEmpty ? kNoStream : e.right);
  Put32(p + 76, e.type == kTypeEmpty ? kNoStream : e.child);
  if (e.type == kTypeEmpty) return;
  for (std::size_t c = 0; c < e.name.size(); ++c) Put16(p + 2 * c, e.name[c]);
  // The length is in bytes and counts the closing zero, which the fill above supplied: "Root
  // Entry" has 10 units and gives 22. The field ends at byte 64, so a name has at most 31 units.
  Put16(p + 64, static_cast<std::uint16_t>((e.name.size() + 1) * 2));
  p[66] = e.type;
  p[67] = e.red ? 0 : 1;
  for (int b = 0; b < 16; ++b) p[80 + b] = reinterpret_cast<const std::uint8_t*>(&e.clsid)[b];
  Put32(p + 96, e.stateBits);
  Put64(p + 100, e.ctime);
  Put64(p + 108, e.mtime);
  // The root is left out because its start and size describe the mini stream.
  const bool empty = e.size == 0 && e.type != kTypeRoot;
  Put32(p + 116, e.type == kTypeStorage || empty ? (e.type == kTypeStorage ? 0 : kEndOfChain) : e.start);
  Put64(p + 120, e.type == kTypeStorage ? 0 : e.size);
}

// A new file is three sectors: header, FAT and directory, so 1536 bytes in version 3 and 12288 in
// version 4. Sector numbers start after the header, so the FAT is sector 0 and the directory
// sector 1.
std::vector<std::uint8_t> Document::EmptyImage(int version) {
  const std::uint32_t sectorSize = version == 4 ? 4096 : 512;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(sectorSize) * 3, 0);
  std::uint8_t* h = image.data();
  std::copy(kSignature, kSignature + 8, h);
  Put16(h + 0x18, 0x3E);
  Put16(h + 0x1A, static_cast<std::uint16_t>(version));
  Put16(h + 0x1C, 0xFFFE);
  Put16(h + 0x1E, version == 4 ? 12 : 9);
  Put16(h + 0x20, kMiniSectorShift);
  Put32(h + 0x28, version == 4 ? 1 : 0);
  Put32(h + 0x2C, 1);
  Put32(h + 0x30, 1);
  Put32(h + 0x38, kMiniStreamCutoff);
  Put32(h + 0x3C, kEndOfChain);
  Put32(h + 0x44, kEndOfChain);
  Put32(h + 0x4C, 0);
  for (std::uint32_t i = 1; i < kHeaderDifatEntries; ++i) Put32(h + 0x4C + 4 * i, kFreeSector);
  std::uint8_t* fat = image.data() + sectorSize;
  for (std::uint32_t i = 0; i < sectorSize / 4; ++i) Put32(fat + 4 * i, kFreeSector);
  Put32(fat, kFatSector);
  Put32(fat + 4, kEndOfChain);
  std::uint8_t* dir = image.data() + 2 * sectorSize;
  Entry root;
  root.name = u"Root Entry";
  root.type = kTypeRoot;
  root.red = false;
  SerializeEntry(root, dir);
  for (std::uint32_t i = 1; i < sectorSize / kDirEntrySize; ++i) SerializeEntry(Entry{}, dir + i * kDirEntrySize);
  return image;
}

void Document::MoveDirtyDirectory() {
  for (const std::uint32_t k : dirtyDir_) {
    const std::uint32_t old = dirChain_[k];
    // The file on disk does not use this sector, so it can be written where it is.
    if (!committed_[old]) continue;
    const std::uint32_t fresh = AllocateSector();
    // The new sector takes over the old one's place in the chain. A dirty neighbour may move
    // before or after it, since dirChain_ is updated at once and each move relinks its
    // predecessor. The first sector has none; the header points at it.
    SetFat(fresh, k + 1 < dirChain_.size() ? dirChain_[k + 1] : kEndOfChain);
    if (k > 0) SetFat(dirChain_[k - 1], fresh);
    dirChain_[k] = fresh;
    FreeSector(old);
  }
}

void Document::MoveDirtyMiniFat() {
  for (const std::uint32_t k : dirtyMiniFat_) {
    const std::uint32_t old = miniFatChain_[k];
    if (!committed_[old]) continue;
    const std::uint32_t fresh = AllocateSector();
    SetFat(fresh, k + 1 < miniFatChain_.size() ? miniFatChain_[k + 1] : kEndOfChain);
    if (k > 0) SetFat(miniFatChain_[k - 1], fresh);
    miniFatChain_[k] = fresh;
    FreeSector(old);
  }
}

// Moving a FAT sector changes FAT entries, which may dirty further FAT
// sectors, and the DIFAT: repeated until every dirty one lies in a free
// sector.
void Document::MoveDirtyFat() {
  for (bool moved = true; moved;) {
    moved = false;
    // A copy, because the calls in the loop may add to the set while it is walked; the next round
    // handles what they add.
    const std::vector<std::uint32_t> fats(dirtyFat_.begin(), dirtyFat_.end());
    for (const std::uint32_t f : fats) {
      const std::uint32_t old = fatSectors_[f];
      if (!committed_[old]) continue;
      const std::uint32_t fresh = AllocateSector();
      SetFat(fresh, kFatSector);
      fatSectors_[f] = fresh;
      FreeSector(old);
      // The header lists the first 109 FAT sectors and is rewritten at each commit; DIFAT sectors
      // list the rest, with their last slot kept for a link. With 512-byte sectors that leaves 127
      // each, so FAT sector 236 belongs to DIFAT sector (236 - 109) / 127 = 1.
      if (f >= kHeaderDifatEntries) dirtyDifat_.insert((f - kHeaderDifatEntries) / (perSector_ - 1));
      moved = true;
    }
    const std::vector<std::uint32_t> difats(dirtyDifat_.begin(), dirtyDifat_.end());
    for (const std::uint32_t d : difats) {
      const std::uint32_t old = difatSectors_[d];
      if (!committed_[old]) continue;
      const std::uint32_t fresh = AllocateSector();
      SetFat(fresh, kDifatSector);
      difatSectors_[d] = fresh;
      FreeSector(old);
      // DIFAT sectors are linked through their last slot, not the FAT, so the one before must be
      // rewritten and, if committed, moved as well.
      if (d > 0) dirtyDifat_.insert(d - 1);
      moved = true;
    }
  }
}

// Every dirty metadata sector, in the order of the file: adjacent ones reach
// the file as one write through the gathering backing. Only the list of
// places is held, never the images of all the sectors at once.
void Document::WriteDirtySectors() {
  enum Kind : std::uint8_t { kDirectory, kMiniFat, kFat, kDifat };
  struct Place {
    std::uint32_t at;
    Kind kind;
    std::uint32_t index;
    bool operator<(const Place& other) const { return at < other.at; }
  };
  std::vector<Place> places;
  places.reserve(dirtyDir_.size() + dirtyMiniFat_.size() + dirtyFat_.size() + dirtyDifat_.size());
  for (const std::uint32_t k : dirtyDir_) places.push_back({dirChain_[k], kDirectory, k});
  for (const std::uint32_t k : dirtyMiniFat_) places.push_back({miniFatChain_[k], kMiniFat, k});
  for (const std::uint32_t f : dirtyFat_) places.push_back({fatSectors_[f], kFat, f});
  for (const std::uint32_t d : dirtyDifat_) places.push_back({difatSectors_[d], kDifat, d});
  std::sort(places.begin(), places.end());

  const std::uint32_t perDirSector = sectorSize_ / kDirEntrySize;
  std::vector<std::uint8_t> out(sectorSize_);
  auto table = [&](const std::vector<std::uint32_t>& entries, std::uint32_t index) {
    for (std::uint32_t i = 0; i < perSector_; ++i)
      Put32(out.data() + 4 * i, entries[static_cast<std::size_t>(index) * perSector_ + i]);
  };
  for (std::size_t p = 0; p < places.size(); ++p) {
    const Place& place = places[p];
    if (p > 0 && places[p - 1].at == place.at) continue;  // a sector is listed once
    switch (place.kind) {
      case kDirectory:
        for (std::uint32_t i = 0; i < perDirSector; ++i)
          SerializeEntry(dir_[static_cast<std::size_t>(place.index) * perDirSector + i], out.data() + i * kDirEntrySize);
        break;
      case kMiniFat:
        table(miniFat_, place.index);
        break;
      case kFat:
        table(fat_, place.index);
        break;
      case kDifat:
        for (std::uint32_t i = 0; i + 1 < perSector_; ++i) {
          const std::size_t f = kHeaderDifatEntries + static_cast<std::size_t>(place.index) * (perSector_ - 1) + i;
          Put32(out.data() + 4 * i, f < fatSectors_.size() ? fatSectors_[f] : kFreeSector);
        }
        Put32(out.data() + 4 * (perSector_ - 1),
              place.index + 1 < difatSectors_.size() ? difatSectors_[place.index + 1] : kEndOfChain);
        break;
    }
    WriteBytes(FileOffset(place.at), out.data(), out.size());
  }
}

// Takes the chain heads and counts as they stand, so it must follow the moves. Fields not set here
// are written as zero.
void Document::WriteHeader() {
  std::uint8_t h[kHeaderSize] = {};
  std::copy(kSignature, kSignature + 8, h);
  Put16(h + 0x18, 0x3E);
  Put16(h + 0x1A, static_cast<std::uint16_t>(version_));
  Put16(h + 0x1C, 0xFFFE);
  Put16(h + 0x1E, static_cast<std::uint16_t>(sectorShift_));
  Put16(h + 0x20, kMiniSectorShift);
  Put32(h + 0x28, version_ == 4 ? static_cast<std::uint32_t>(dirChain_.size()) : 0);
  Put32(h + 0x2C, static_cast<std::uint32_t>(fatSectors_.size()));
  Put32(h + 0x30, dirChain_[0]);
  Put32(h + 0x38, kMiniStreamCutoff);
  Put32(h + 0x3C, miniFatChain_.empty() ? kEndOfChain : miniFatChain_[0]);
  Put32(h + 0x40, static_cast<std::uint32_t>(miniFatChain_.size()));
  Put32(h + 0x44, difatSectors_.empty() ? kEndOfChain : difatSectors_[0]);
  Put32(h + 0x48, static_cast<std::uint32_t>(difatSectors_.size()));
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
    Put32(h + 0x4C + 4 * i, i < fatSectors_.size() ? fatSectors_[i] : kFreeSector);
  backing_->WriteAt(0, h, kHeaderSize);
}

void Document::CommitPoint(bool durable) {
  if (!writable_ || closed_ || !changed_) return;
  if (!durable && !commitOnRelease_) return;
  MoveDirtyMiniFat();
  MoveDirtyDirectory();
  MoveDirtyFat();
  WriteDirtySectors();
  const std::uint64_t end = FileOffset(fileSectors_);
  if (fileSize_ < end) SetFileSize(end);
  // The system may put writes on the disk in any order: the sectors the new
  // header points at go first.
  if (durable) backing_->Sync();
  WriteHeader();
  backing_->Flush();

  // The file on disk is now this state.
  for (const auto& [first, last] : touchedSectors_)
    for (std::uint32_t s = first; s <= last; ++s) committed_[s] = fat_[s] != kFreeSector;
  for (const std::uint32_t s : pending_)
    if (fat_[s] == kFreeSector) reusable_.insert(s);
  for (const auto& [first, last] : touchedMini_)
    for (std::uint32_t m = first; m <= last; ++m) miniCommitted_[m] = miniFat_[m] != kFreeSector;
  for (const std::uint32_t m : miniPending_)
    if (miniFat_[m] == kFreeSector) miniReusable_.insert(m);
  touchedSectors_.clear();
  touchedMini_.clear();
  pending_.clear();
  miniPending_.clear();
  dirtyFat_.clear();
  dirtyMiniFat_.clear();
  dirtyDir_.clear();
  dirtyDifat_.clear();
  changed_ = false;
}

void Document::WriteBytes(std::uint64_t offset, const void* data, std::size_t size) {
  const std::uint64_t end = offset + size;
  if (end > fileSize_) {
    // Grown ahead by a share of its size, so that a stream growing in small
    // writes does not change the file's size at every write; closing trims
    // the file to its last sector again.
    const std::uint64_t ahead = std::clamp<std::uint64_t>(fileSize_ / 4, 64 * 1024, 16 * 1024 * 1024);
    // A file of 8 MiB grows by at least 2 MiB, one of 100 KiB by at least 64 KiB.
    const std::uint64_t wanted = std::max(end, fileSize_ + ahead);
    SetFileSize((wanted + sectorSize_ - 1) & ~static_cast<std::uint64_t>(sectorSize_ - 1));
  }
  backing_->WriteAt(offset, data, size);
}

void Document::SetFileSize(std::uint64_t size) {
  backing_->SetSize(size);
  fileSize_ = size;
}

// CommitPoint syncs before the header, so the second sync is what puts the header itself on the
// disk. It runs even when nothing has changed.
void Document::Flush() {
  if (!writable_ || closed_) return;
  CommitPoint(true);
  backing_->Sync();
}

// Free sectors at the end of the file go; nothing the header points at lies
// there.
void Document::Trim() {
  // Must follow a commit point: before it, fat_ can show as free a sector the header on disk still
  // needs. The entries cut off are already free in the written FAT, so no table has to change.
  std::uint32_t end = fileSectors_;
  while (end > 0 && end <= fat_.size() && fat_[end - 1] == kFreeSector) --end;
  if (end == fileSectors_ && fileSize_ == FileOffset(end)) return;
  SetFileSize(FileOffset(end));
  reusable_.erase(reusable_.lower_bound(end), reusable_.end());
  fileSectors_ = end;
}

void Document::Close() {
  if (closed_) return;
  if (writable_ && loaded_) {
    Guard([&] {
      CommitPoint(true);
      Trim();
      backing_->Sync();
      return S_OK;
    });
  }
  for (auto& [id, element] : open_) element->MarkReverted();
  open_.clear();
  backing_.reset();
  closed_ = true;
}

Document::~Document() { Close(); }

}  // namespace zx::compound
