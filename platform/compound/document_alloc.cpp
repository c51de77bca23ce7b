// Allocation of sectors, mini sectors and directory entries. A sector that
// the file on disk uses is never handed out again before the next commit
// point; freed ones wait in pending_ until then.
#include <algorithm>

#include "platform/compound/document.h"
#include "platform/compound/status.h"

namespace zx::compound {
namespace {

// The most directory or mini-FAT sectors added at once.
constexpr std::size_t kMostTableBatch = 16;

}  // namespace

void Document::SetFat(std::uint32_t sector, std::uint32_t value) {
  fat_[sector] = value;
  if (!touchedSectors_.empty() && sector >= touchedSectors_.back().first && sector <= touchedSectors_.back().second + 1)
    touchedSectors_.back().second = std::max(touchedSectors_.back().second, sector);
  else
    touchedSectors_.emplace_back(sector, sector);
  // Streams grow sector by sector: most changes fall in the FAT sector of
  // the one before.
  const std::uint32_t fatIndex = sector / perSector_;
  dirtyFat_.insert(fatIndex);
  changed_ = true;
}

// Mini streams grow mini sector by mini sector: runs keep the record small.
void Document::TouchMini(std::uint32_t sector) {
  if (!touchedMini_.empty() && sector >= touchedMini_.back().first && sector <= touchedMini_.back().second + 1)
    touchedMini_.back().second = std::max(touchedMini_.back().second, sector);
  else
    touchedMini_.emplace_back(sector, sector);
}

void Document::SetMiniFat(std::uint32_t sector, std::uint32_t value) {
  miniFat_[sector] = value;
  TouchMini(sector);
  const std::uint32_t miniFatIndex = sector / perSector_;
  dirtyMiniFat_.insert(miniFatIndex);
  changed_ = true;
}

void Document::Touch(std::uint32_t id) {
  const std::uint32_t dirIndex = id / (sectorSize_ / kDirEntrySize);
  dirtyDir_.insert(dirIndex);
  changed_ = true;
}

// The next sector past the end of the file, skipping the range-lock sector of
// a large version 4 file; a version 3 file ends below 2 GB.
std::uint32_t Document::TakeFreshSector() {
  for (;;) {
    const std::uint32_t sector = fileSectors_;
    const std::uint64_t end = FileOffset(sector) + sectorSize_;
    if (version_ == 3 && end > kVersion3MaxFileSize) Fail(STG_E_DOCFILETOOLARGE);
    if (sector >= kMaxRegularSector) Fail(STG_E_DOCFILETOOLARGE);
    if (sector >= fat_.size()) {
      // Several FAT sectors at once, side by side, so that they do not cut
      // a growing stream into many pieces.
      const std::size_t batch = std::max<std::size_t>(1, fatSectors_.size() / 8);
      for (std::size_t i = 0; i < batch || sector >= fat_.size(); ++i) GrowFat();
    }
    if (sector != fileSectors_) continue;  // growing the FAT took it
    ++fileSectors_;
    const std::uint64_t offset = FileOffset(sector);
    if (version_ == 4 && offset <= kRangeLockOffset && kRangeLockOffset < offset + sectorSize_) {
      SetFat(sector, kEndOfChain);  // reserved, owned by no chain
      continue;
    }
    return sector;
  }
}

// Adds one FAT sector (and a DIFAT sector when the header's 109 entries and
// the DIFAT sectors so far are full).
void Document::GrowFat() {
  const std::uint32_t oldSize = static_cast<std::uint32_t>(fat_.size());
  fat_.resize(oldSize + perSector_, kFreeSector);
  committed_.resize(fat_.size(), false);
  std::uint32_t location;
  if (!reusable_.empty()) {
    location = *reusable_.begin();
    reusable_.erase(reusable_.begin());
  } else {
    location = fileSectors_++;
  }
  fatSectors_.push_back(location);
  dirtyFat_.insert(static_cast<std::uint32_t>(fatSectors_.size() - 1));  // written even while all free
  SetFat(location, kFatSector);
  const std::size_t fatIndex = fatSectors_.size() - 1;
  if (fatIndex >= kHeaderDifatEntries) {
    const std::size_t slot = (fatIndex - kHeaderDifatEntries) / (perSector_ - 1);
    if (slot >= difatSectors_.size()) {
      std::uint32_t difat;
      if (!reusable_.empty()) {
        difat = *reusable_.begin();
        reusable_.erase(reusable_.begin());
      } else {
        difat = fileSectors_++;
        while (difat >= fat_.size()) {
          fat_.resize(fat_.size() + perSector_, kFreeSector);  // covered by the next FAT sector
          committed_.resize(fat_.size(), false);
        }
      }
      difatSectors_.push_back(difat);
      SetFat(difat, kDifatSector);
      if (slot > 0) dirtyDifat_.insert(static_cast<std::uint32_t>(slot - 1));
    }
    dirtyDifat_.insert(static_cast<std::uint32_t>(slot));
  }
}

std::uint32_t Document::AllocateSector() {
  std::uint32_t sector;
  if (!reusable_.empty()) {
    sector = *reusable_.begin();
    reusable_.erase(reusable_.begin());
  } else {
    sector = TakeFreshSector();
  }
  SetFat(sector, kEndOfChain);
  return sector;
}

void Document::FreeSector(std::uint32_t sector) {
  SetFat(sector, kFreeSector);
  if (committed_[sector])
    pending_.push_back(sector);
  else
    reusable_.insert(sector);
}

std::uint32_t Document::AllocateMiniSector() {
  std::uint32_t mini;
  if (!miniReusable_.empty()) {
    mini = *miniReusable_.begin();
    miniReusable_.erase(miniReusable_.begin());
  } else {
    mini = miniSectors_;
    if (mini >= kMaxRegularSector) Fail(STG_E_DOCFILETOOLARGE);
    // The mini stream grows by whole sectors.
    const std::uint64_t needed = (static_cast<std::uint64_t>(mini) + 1) * kMiniSectorSize;
    if (needed > static_cast<std::uint64_t>(miniChain_.size()) * sectorSize_) {
      const std::uint32_t sector = AllocateSector();
      if (miniChain_.empty()) {
        dir_[0].start = sector;
        Touch(0);
      } else {
        SetFat(miniChain_.back(), sector);
      }
      miniChain_.push_back(sector);
    }
    // A foreign file's mini stream may reach past what its mini-FAT covers.
    // The mini-FAT grows by several sectors side by side, as the directory.
    if (mini >= miniFat_.size()) {
      const std::size_t batch = std::clamp<std::size_t>(miniFatChain_.size() / 8, 1, kMostTableBatch);
      for (std::size_t i = 0; i < batch || mini >= miniFat_.size(); ++i) {
        const std::uint32_t sector = AllocateSector();
        if (!miniFatChain_.empty()) SetFat(miniFatChain_.back(), sector);
        miniFatChain_.push_back(sector);
        miniFat_.resize(miniFat_.size() + perSector_, kFreeSector);
        miniCommitted_.resize(miniFat_.size(), false);
        for (std::uint32_t m = static_cast<std::uint32_t>(miniFat_.size()) - perSector_; m < miniFat_.size(); ++m)
          TouchMini(m);
        dirtyMiniFat_.insert(static_cast<std::uint32_t>(miniFatChain_.size() - 1));
      }
    }
    miniSectors_ = mini + 1;
    dir_[0].size = static_cast<std::uint64_t>(miniSectors_) * kMiniSectorSize;
    Touch(0);
  }
  SetMiniFat(mini, kEndOfChain);
  return mini;
}

void Document::FreeMiniSector(std::uint32_t sector) {
  SetMiniFat(sector, kFreeSector);
  if (miniCommitted_[sector])
    miniPending_.push_back(sector);
  else
    miniReusable_.insert(sector);
}

void Document::FreeChain(const StreamChain& chain) {
  for (const std::uint32_t sector : chain.sectors) {
    if (chain.mini)
      FreeMiniSector(sector);
    else
      FreeSector(sector);
  }
}

// Links sector after the chain's last one.
void Document::AppendToChain(std::uint32_t id, StreamChain& chain, std::uint32_t sector) {
  if (chain.sectors.empty()) {
    dir_[id].start = sector;
    Touch(id);
  } else if (chain.mini) {
    SetMiniFat(chain.sectors.back(), sector);
  } else {
    SetFat(chain.sectors.back(), sector);
  }
  chain.sectors.push_back(sector);
}

std::uint32_t Document::NewEntry() {
  if (!freeEntries_.empty()) {
    const std::uint32_t id = *freeEntries_.begin();
    freeEntries_.erase(freeEntries_.begin());
    return id;
  }
  const std::uint32_t perDirSector = sectorSize_ / kDirEntrySize;
  const std::uint32_t first = static_cast<std::uint32_t>(dir_.size());
  // Several directory sectors at once, side by side, as the FAT grows: a
  // directory growing entry by entry would cut the streams written between
  // its sectors into many pieces. At most kMostTableBatch, so that few
  // entries stand empty.
  const std::size_t batch = std::clamp<std::size_t>(dirChain_.size() / 8, 1, kMostTableBatch);
  for (std::size_t i = 0; i < batch; ++i) {
    if (dir_.size() >= kMaxRegularSector - perDirSector) {
      if (i == 0) Fail(STG_E_DOCFILETOOLARGE);
      break;
    }
    const std::uint32_t sector = AllocateSector();
    if (!dirChain_.empty()) SetFat(dirChain_.back(), sector);
    dirChain_.push_back(sector);
    dir_.resize(dir_.size() + perDirSector);
    dirtyDir_.insert(static_cast<std::uint32_t>(dirChain_.size() - 1));
  }
  for (std::uint32_t i = first + 1; i < dir_.size(); ++i) freeEntries_.insert(i);
  return first;
}

}  // namespace zx::compound
