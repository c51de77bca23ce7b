// Reading a compound file and checking all of its structure before any byte
// is handed out: every chain ends inside the file, no sector or mini sector
// belongs to two chains, the directory is a tree, sizes fit their chains.
// Work and memory stay in proportion to the file's size.
#include <algorithm>

#include "platform/compound/document.h"
#include "platform/compound/names.h"
#include "platform/compound/status.h"

namespace zx::compound {

std::shared_ptr<Document> Document::Load(std::unique_ptr<Backing> backing, bool writable) {
  std::shared_ptr<Document> document(new Document());
  document->backing_ = std::move(backing);
  document->writable_ = writable;
  document->ReadHeader();
  document->ReadFat();
  document->ReadDirectory();
  document->CheckTrees();
  document->CheckStreams();
  if (writable) document->PrepareWriting();
  document->owned_.clear();
  document->owned_.shrink_to_fit();
  document->miniOwned_.clear();
  document->miniOwned_.shrink_to_fit();
  document->changed_ = false;
  document->loaded_ = true;
  return document;
}

void Document::ReadHeader() {
  fileSize_ = backing_->Size();
  std::uint8_t h[kHeaderSize];
  // Not a compound file at all: the platform answers STG_E_FILEALREADYEXISTS.
  if (fileSize_ < kHeaderSize || backing_->ReadAt(0, h, kHeaderSize) != kHeaderSize) Fail(STG_E_FILEALREADYEXISTS);
  if (!std::equal(kSignature, kSignature + 8, h)) Fail(STG_E_FILEALREADYEXISTS);
  const std::uint16_t major = Get16(h + 0x1A);
  const std::uint16_t shift = Get16(h + 0x1E);
  if (Get16(h + 0x1C) != 0xFFFE) Fail(STG_E_FILEALREADYEXISTS);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) Fail(STG_E_INVALIDHEADER);
  if (Get16(h + 0x20) != kMiniSectorShift) Fail(STG_E_INVALIDHEADER);
  if (Get32(h + 0x38) != kMiniStreamCutoff) Fail(STG_E_INVALIDHEADER);
  version_ = major;
  sectorShift_ = shift;
  sectorSize_ = 1u << shift;
  perSector_ = sectorSize_ / 4;
  if (fileSize_ < sectorSize_) Corrupt();
  const std::uint64_t sectors = (fileSize_ - sectorSize_ + sectorSize_ - 1) / sectorSize_;
  if (sectors >= kMaxRegularSector) Corrupt();
  fileSectors_ = static_cast<std::uint32_t>(sectors);

  numFat_ = Get32(h + 0x2C);
  firstDir_ = Get32(h + 0x30);
  firstMiniFat_ = Get32(h + 0x3C);
  numMiniFat_ = Get32(h + 0x40);
  firstDifat_ = Get32(h + 0x44);
  numDifat_ = Get32(h + 0x48);
  if (numFat_ == 0 || numFat_ > fileSectors_ || numDifat_ > fileSectors_ || numMiniFat_ > fileSectors_) Corrupt();
  owned_.assign(fileSectors_, 0);
  for (std::uint32_t i = 0; i < kHeaderDifatEntries && i < numFat_; ++i) fatSectors_.push_back(Get32(h + 0x4C + 4 * i));
}

void Document::ReadSector(std::uint32_t sector, std::uint8_t* out) {
  if (sector >= fileSectors_ || backing_->ReadAt(FileOffset(sector), out, sectorSize_) != sectorSize_) Corrupt();
}

void Document::ReadFat() {
  std::vector<std::uint8_t> buffer(sectorSize_);
  std::uint32_t next = firstDifat_;
  for (std::uint32_t d = 0; d < numDifat_ && fatSectors_.size() < numFat_; ++d) {
    if (next >= fileSectors_ || owned_[next]) Corrupt();
    owned_[next] = 1;
    difatSectors_.push_back(next);
    ReadSector(next, buffer.data());
    for (std::uint32_t i = 0; i + 1 < perSector_ && fatSectors_.size() < numFat_; ++i)
      fatSectors_.push_back(Get32(buffer.data() + 4 * i));
    next = Get32(buffer.data() + 4 * (perSector_ - 1));
  }
  // The platform ends the DIFAT chain with FREESECT, the format with
  // ENDOFCHAIN; what follows the last sector needed is not looked at.
  if (fatSectors_.size() != numFat_) Corrupt();

  fat_.assign(static_cast<std::size_t>(numFat_) * perSector_, kFreeSector);
  for (std::uint32_t f = 0; f < numFat_; ++f) {
    const std::uint32_t sector = fatSectors_[f];
    if (sector >= fileSectors_ || owned_[sector]) Corrupt();
    owned_[sector] = 1;
    ReadSector(sector, buffer.data());
    for (std::uint32_t i = 0; i < perSector_; ++i) fat_[static_cast<std::size_t>(f) * perSector_ + i] = Get32(buffer.data() + 4 * i);
  }
}

// Follows a FAT chain, claiming each sector for it.
std::vector<std::uint32_t> Document::WalkChain(std::uint32_t start) {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = start; at != kEndOfChain; at = fat_[at]) {
    if (at >= fileSectors_ || at >= fat_.size() || owned_[at]) Corrupt();
    owned_[at] = 1;
    chain.push_back(at);
  }
  return chain;
}

std::vector<std::uint32_t> Document::WalkMiniChain(std::uint32_t start) {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = start; at != kEndOfChain; at = miniFat_[at]) {
    if (at >= miniSectors_ || at >= miniFat_.size() || miniOwned_[at]) Corrupt();
    miniOwned_[at] = 1;
    chain.push_back(at);
  }
  return chain;
}

void Document::ReadDirectory() {
  dirChain_ = WalkChain(firstDir_);
  if (dirChain_.empty()) Corrupt();
  const std::uint32_t perDirSector = sectorSize_ / kDirEntrySize;
  dir_.resize(dirChain_.size() * perDirSector);
  const std::uint32_t count = static_cast<std::uint32_t>(dir_.size());
  // Read in the order of the file, not of the chain: a directory rewritten
  // many times lies scattered, and the file is then read through once.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> inFileOrder;  // sector, place in the chain
  inFileOrder.reserve(dirChain_.size());
  for (std::size_t k = 0; k < dirChain_.size(); ++k)
    inFileOrder.emplace_back(dirChain_[k], static_cast<std::uint32_t>(k));
  std::sort(inFileOrder.begin(), inFileOrder.end());
  std::vector<std::uint8_t> buffer(sectorSize_);
  for (const auto& [sector, k] : inFileOrder) {
    ReadSector(sector, buffer.data());
    for (std::uint32_t i = 0; i < perDirSector; ++i) {
      const std::uint8_t* p = buffer.data() + i * kDirEntrySize;
      Entry& e = dir_[k * perDirSector + i];
      e.type = p[66];
      if (e.type == kTypeEmpty) continue;
      if (e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot) Corrupt();
      const std::uint16_t nameBytes = Get16(p + 64);
      if (nameBytes > 64 || nameBytes % 2 != 0) Corrupt();
      for (std::uint32_t c = 0; c + 1 < nameBytes / 2u; ++c) {
        const char16_t unit = static_cast<char16_t>(Get16(p + 2 * c));
        if (unit == 0) break;
        e.name.push_back(unit);
      }
      e.red = p[67] == 0;
      e.left = Get32(p + 68);
      e.right = Get32(p + 72);
      e.child = Get32(p + 76);
      for (int b = 0; b < 16; ++b) reinterpret_cast<std::uint8_t*>(&e.clsid)[b] = p[80 + b];
      e.stateBits = Get32(p + 96);
      e.ctime = Get64(p + 100);
      e.mtime = Get64(p + 108);
      e.start = Get32(p + 116);
      // Version 3 readers ignore the upper half of the size.
      e.size = version_ == 3 ? Get32(p + 120) : Get64(p + 120);
      for (const std::uint32_t link : {e.left, e.right, e.child})
        if (link != kNoStream && link >= count) Corrupt();
    }
  }
  if (dir_[0].type != kTypeRoot) Corrupt();

  // Every entry is reached once from the root: loops, shared subtrees, an
  // entry that is its own parent or the root as a child all fail here.
  std::vector<std::uint8_t> seen(count, 0);
  seen[0] = 1;
  struct Step {
    std::uint32_t node, storage, parent;
  };
  std::vector<Step> stack;
  if (dir_[0].child != kNoStream) stack.push_back({dir_[0].child, 0, kNoStream});
  dir_[0].left = dir_[0].right = kNoStream;
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (seen[step.node]) Corrupt();
    seen[step.node] = 1;
    Entry& e = dir_[step.node];
    if (e.type != kTypeStorage && e.type != kTypeStream) Corrupt();
    e.storage = step.storage;
    e.parent = step.parent;
    if (e.left != kNoStream) stack.push_back({e.left, step.storage, step.node});
    if (e.right != kNoStream) stack.push_back({e.right, step.storage, step.node});
    if (e.type == kTypeStorage && e.child != kNoStream) stack.push_back({e.child, step.node, kNoStream});
    if (e.type == kTypeStream) e.child = kNoStream;
  }
  // Entries no tree reaches are left as they are and never reused.
  for (std::uint32_t id = 1; id < count; ++id)
    if (!seen[id] && dir_[id].type == kTypeEmpty) freeEntries_.insert(id);
}

// A storage's tree is sound when it is a red-black tree in the directory's
// order; lookups in any other tree scan the siblings, and the first change
// rebuilds it.
void Document::CheckTrees() {
  for (std::uint32_t id = 0; id < dir_.size(); ++id) {
    Entry& storage = dir_[id];
    if (storage.type != kTypeRoot && !(storage.type == kTypeStorage && storage.storage != kNoStream)) continue;
    const std::vector<std::uint32_t> nodes = Children(id);
    bool sound = !IsRed(storage.child);
    for (std::size_t i = 1; sound && i < nodes.size(); ++i)
      sound = CompareNames(dir_[nodes[i - 1]].name, dir_[nodes[i]].name) < 0;
    // Red nodes have black children; every path down has the same count of
    // black nodes.
    int blackHeight = -1;
    for (std::size_t i = 0; sound && i < nodes.size(); ++i) {
      const Entry& node = dir_[nodes[i]];
      if (node.red && (IsRed(node.left) || IsRed(node.right))) sound = false;
      if (node.left != kNoStream && node.right != kNoStream) continue;
      int blacks = 0;
      for (std::uint32_t at = nodes[i]; at != kNoStream; at = dir_[at].parent) blacks += dir_[at].red ? 0 : 1;
      if (blackHeight < 0) blackHeight = blacks;
      if (blacks != blackHeight) sound = false;
    }
    storage.treeSound = sound;
  }
}

void Document::CheckStreams() {
  // The mini stream and its allocation table.
  Entry& root = dir_[0];
  if (root.start != kEndOfChain && !(root.size == 0 && root.start == kFreeSector)) miniChain_ = WalkChain(root.start);
  if (root.size > static_cast<std::uint64_t>(miniChain_.size()) * sectorSize_) Corrupt();
  miniSectors_ = static_cast<std::uint32_t>((root.size + kMiniSectorSize - 1) / kMiniSectorSize);
  std::vector<std::uint8_t> buffer(sectorSize_);
  for (const std::uint32_t sector : miniChain_)
    if (FileOffset(sector) + sectorSize_ > fileSize_) Corrupt();
  if (firstMiniFat_ != kEndOfChain && firstMiniFat_ != kFreeSector) miniFatChain_ = WalkChain(firstMiniFat_);
  miniFat_.assign(miniFatChain_.size() * perSector_, kFreeSector);
  for (std::size_t k = 0; k < miniFatChain_.size(); ++k) {
    ReadSector(miniFatChain_[k], buffer.data());
    for (std::uint32_t i = 0; i < perSector_; ++i) miniFat_[k * perSector_ + i] = Get32(buffer.data() + 4 * i);
  }
  miniOwned_.assign(miniSectors_, 0);

  for (std::uint32_t id = 1; id < dir_.size(); ++id) {
    const Entry& e = dir_[id];
    if (e.type != kTypeStream || e.storage == kNoStream || e.size == 0) continue;
    if (e.size < kMiniStreamCutoff) {
      const std::vector<std::uint32_t> chain = WalkMiniChain(e.start);
      if (static_cast<std::uint64_t>(chain.size()) * kMiniSectorSize < e.size) Corrupt();
      continue;
    }
    if (e.size > fileSize_) Corrupt();
    const std::vector<std::uint32_t> chain = WalkChain(e.start);
    const std::uint64_t needed = (e.size + sectorSize_ - 1) / sectorSize_;
    if (chain.size() < needed) Corrupt();
    // The last sector may be cut short by the end of the file only past the
    // stream's end.
    const std::uint64_t tail = e.size - (needed - 1) * sectorSize_;
    for (std::uint64_t k = 0; k < needed; ++k) {
      const std::uint64_t bytes = k + 1 == needed ? tail : sectorSize_;
      if (FileOffset(chain[k]) + bytes > fileSize_) Corrupt();
    }
  }
}

// What the file on disk uses stays untouched until the next header is
// written; everything else may be taken now.
void Document::PrepareWriting() {
  // Sectors past what the FAT covers were left by a writer that died while a
  // stream grew; nothing points at them.
  if (fileSectors_ > fat_.size()) {
    fileSectors_ = static_cast<std::uint32_t>(fat_.size());
    SetFileSize(FileOffset(fileSectors_));
  }
  committed_.assign(fat_.size(), false);
  for (std::uint32_t s = 0; s < fat_.size(); ++s) {
    if (s >= fileSectors_) {
      fat_[s] = kFreeSector;  // nothing valid points past the end
      continue;
    }
    if (fat_[s] != kFreeSector || owned_[s])
      committed_[s] = true;
    else
      reusable_.insert(s);
  }
  miniCommitted_.assign(miniFat_.size(), false);
  for (std::uint32_t m = 0; m < miniFat_.size(); ++m) {
    if (m >= miniSectors_) {
      miniFat_[m] = kFreeSector;
      continue;
    }
    if (miniFat_[m] != kFreeSector || miniOwned_[m])
      miniCommitted_[m] = true;
    else
      miniReusable_.insert(m);
  }
}

}  // namespace zx::compound
