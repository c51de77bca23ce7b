// A version 3 file that would pass 2 GB is rewritten as version 4 beside
// itself, with every entry under the same number, synced and renamed into
// place: a crash or a power cut leaves the old file or the new one, and open
// elements go on.
#include <atomic>
#include <cstdio>

#include "platform/compound/compound.h"
#include "platform/compound/document.h"
#include "platform/compound/status.h"

namespace zx::compound {
namespace {

// Room kept for the metadata a commit point may still add.
constexpr std::uint64_t kMargin = 8ull << 20;
std::atomic<std::uint64_t> version3Limit{kVersion3MaxFileSize - kMargin};

}  // namespace

void SetVersion3Limit(std::uint64_t bytes) { version3Limit = std::min(bytes, kVersion3MaxFileSize - kMargin); }

// Must run before a stream grows, while chain still describes it. An upgrade gives sectors new
// places, so chain is reloaded if generation_ has moved; with no upgrade it stays as it was.
void Document::ReserveSpace(std::uint32_t id, StreamChain& chain, std::uint64_t bytes) {
  if (version_ != 3 || !writable_) return;
  // A 4-byte FAT entry per 512-byte sector is 1/128 of the data, so bytes / 64 allows double that:
  // 64 MiB adds 1 MiB. The four sectors cover small writes, where the division gives little or
  // nothing.
  const std::uint64_t projected = FileOffset(fileSectors_) + bytes + bytes / 64 + sectorSize_ * 4;
  if (projected <= version3Limit) return;
  const std::uint64_t before = generation_;
  UpgradeToVersion4();
  if (generation_ != before) chain = LoadChain(id);
}

void Document::UpgradeToVersion4() {
  const std::string path = backing_->Path();
  std::unique_ptr<Backing> side;
  if (path.empty() || FAILED(CreateSideFile(path, &side))) return;  // the hard limit answers later
  const std::string sidePath = side->Path();
  bool renamed = false;
  HRESULT status = Guard([&] {
    const std::vector<std::uint8_t> image = EmptyImage(4);
    side->WriteAt(0, image.data(), image.size());
    std::shared_ptr<Document> next = Load(GatheringBacking(std::move(side)), true);
    while (next->dir_.size() < dir_.size()) {
      // With no free entry to hand out, NewEntry has to extend the directory, so the loop ends
      // once each old number exists.
      next->freeEntries_.clear();
      next->NewEntry();
    }
    next->freeEntries_.clear();
    for (std::uint32_t id = 0; id < next->dir_.size(); ++id) {
      Entry e = id < dir_.size() ? dir_[id] : Entry{};
      if (id != 0 && e.storage == kNoStream) e = Entry{};  // entries no tree reaches
      // Old sector numbers mean nothing in the new file; the writes below give each copied stream
      // a new chain.
      if (e.type == kTypeStream || e.type == kTypeRoot) {
        e.start = kEndOfChain;
        e.size = 0;
      }
      next->dir_[id] = e;
      next->Touch(id);
      if (id != 0 && e.type == kTypeEmpty) next->freeEntries_.insert(id);
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    for (std::uint32_t id = 1; id < dir_.size(); ++id) {
      if (dir_[id].type != kTypeStream || dir_[id].storage == kNoStream || dir_[id].size == 0) continue;
      const StreamChain from = LoadChain(id);
      StreamChain to;
      for (std::uint64_t at = 0; at < dir_[id].size;) {
        const std::size_t n = Read(id, from, at, buffer.data(), buffer.size());
        // An empty read would leave at unchanged and loop for ever, so it fails the upgrade while
        // the old file is still in place.
        if (n == 0) Fail(STG_E_READFAULT);
        next->Write(id, to, at, buffer.data(), n);
        at += n;
      }
    }
    next->CommitPoint(true);
    next->backing_->Sync();
    backing_->Flush();
    if (!RenameFile(sidePath, path)) Fail(STG_E_WRITEFAULT);
    renamed = true;
    next->backing_->Renamed(path);
    // Done only after the rename: until then a failure leaves this document with its old backing
    // and tables.
    TakeStateFrom(*next);
    // next has given its backing and tables away and is about to be destroyed, so it must count as
    // closed.
    next->closed_ = true;
    ++generation_;
    if (!SyncFolderOf(path)) Fail(STG_E_WRITEFAULT);
    return S_OK;
  });
  // Guard caught the throw so that the side file can be removed first; after the rename nothing is
  // left under that name.
  if (FAILED(status)) {
    if (!renamed) std::remove(sidePath.c_str());
    Fail(status);
  }
}

// Moves what depends on the file's layout. A field left out would mix old sector numbers with the
// new file; generation_ and closed_ are not taken because they are this document's own.
void Document::TakeStateFrom(Document& o) {
  backing_ = std::move(o.backing_);
  version_ = o.version_;
  sectorShift_ = o.sectorShift_;
  sectorSize_ = o.sectorSize_;
  perSector_ = o.perSector_;
  fileSize_ = o.fileSize_;
  fileSectors_ = o.fileSectors_;
  fat_ = std::move(o.fat_);
  fatSectors_ = std::move(o.fatSectors_);
  difatSectors_ = std::move(o.difatSectors_);
  miniFat_ = std::move(o.miniFat_);
  miniFatChain_ = std::move(o.miniFatChain_);
  miniChain_ = std::move(o.miniChain_);
  miniSectors_ = o.miniSectors_;
  dir_ = std::move(o.dir_);
  dirChain_ = std::move(o.dirChain_);
  committed_ = std::move(o.committed_);
  miniCommitted_ = std::move(o.miniCommitted_);
  reusable_ = std::move(o.reusable_);
  pending_ = std::move(o.pending_);
  miniReusable_ = std::move(o.miniReusable_);
  miniPending_ = std::move(o.miniPending_);
  freeEntries_ = std::move(o.freeEntries_);
  touchedSectors_ = std::move(o.touchedSectors_);
  touchedMini_ = std::move(o.touchedMini_);
  dirtyFat_ = std::move(o.dirtyFat_);
  dirtyMiniFat_ = std::move(o.dirtyMiniFat_);
  dirtyDir_ = std::move(o.dirtyDir_);
  dirtyDifat_ = std::move(o.dirtyDifat_);
  changed_ = o.changed_;
}

}  // namespace zx::compound
