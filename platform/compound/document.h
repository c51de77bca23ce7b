// One open compound file: its header, allocation tables and directory in
// memory, its bytes in a Backing.
//
// Nothing the last written header points at is overwritten before the next
// header is written: new data, directory, mini-FAT, FAT and DIFAT sectors go
// to sectors that the file on disk does not use, and a commit point writes the
// header last. A process that dies at any moment leaves the file as of the
// last commit point. Commit points come when an element is released, when an
// element is destroyed, on Commit and when the root is released.
//
// The last two also survive a power cut: the sectors the new header points at
// are on the disk before the header is written, and the header before the
// call returns. The others leave the order of writes to the system, as a
// sync per released element would cost more than the writes themselves.
//
// A new file that is of use only whole (an archive being saved) may skip the
// commit points of releases: its tables are then written once, at Commit or
// when the root is released, and a process that dies before that leaves the
// empty file it began as.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/compound/backing.h"
#include "platform/compound/format.h"

namespace zx::compound {

struct Entry {
  std::u16string name;
  std::uint8_t type = kTypeEmpty;
  bool red = false;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  CLSID clsid{};
  std::uint32_t stateBits = 0;
  std::uint64_t ctime = 0;
  std::uint64_t mtime = 0;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
  // In memory only: the node above in the sibling tree, the storage holding
  // the entry, and for a storage whether its tree is a sound red-black tree
  // in the directory's order (a foreign file's may not be).
  std::uint32_t parent = kNoStream;
  std::uint32_t storage = kNoStream;
  bool treeSound = true;
};

// The sectors of one stream, as its open handle keeps them.
struct StreamChain {
  bool mini = false;
  std::vector<std::uint32_t> sectors;
};

// An open element (storage or stream); the document reverts it when the
// element is destroyed or replaced, or the root is released.
class OpenElement {
 public:
  virtual ~OpenElement() = default;
  virtual void MarkReverted() = 0;
};

// The indices of the table sectors changed since the last commit point, in
// order. Most changes fall in the sector of the change before: that one is
// known without a search of the set.
class DirtySet {
 public:
  void insert(std::uint32_t index) {
    if (index == last_ && !set_.empty()) return;
    set_.insert(index);
    last_ = index;
  }
  void clear() { set_.clear(); }
  bool empty() const { return set_.empty(); }
  std::size_t size() const { return set_.size(); }
  std::set<std::uint32_t>::const_iterator begin() const { return set_.begin(); }
  std::set<std::uint32_t>::const_iterator end() const { return set_.end(); }

 private:
  std::set<std::uint32_t> set_;
  std::uint32_t last_ = 0;
};

class Document {
 public:
  // A new, empty file image (version 3 or 4) to be written by the caller.
  static std::vector<std::uint8_t> EmptyImage(int version);
  // Reads and checks the whole structure; raises STG_E_* on anything the
  // format does not allow.
  static std::shared_ptr<Document> Load(std::unique_ptr<Backing> backing, bool writable);
  // Releases and destructions of elements no longer make commit points; only
  // Commit and the release of the root do.
  void CommitOnlyWhenAsked() { commitOnRelease_ = false; }

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  std::recursive_mutex& Mutex() { return mutex_; }
  bool Writable() const { return writable_; }
  bool Closed() const { return closed_; }
  int Version() const { return version_; }
  std::uint32_t SectorSize() const { return sectorSize_; }
  // Changes when the file is rewritten as version 4: open streams then
  // reload their chains.
  std::uint64_t Generation() const { return generation_; }

  const Entry& At(std::uint32_t id) const { return dir_[id]; }

  // Directory.
  std::uint32_t Find(std::uint32_t storage, std::u16string_view name) const;
  std::vector<std::uint32_t> Children(std::uint32_t storage) const;
  // Adds an empty element; the name must be new in the storage.
  std::uint32_t Add(std::uint32_t storage, const std::u16string& name, std::uint8_t type);
  // Removes the element with everything below it, freeing its sectors and
  // reverting its open handles.
  void Remove(std::uint32_t id);
  void Rename(std::uint32_t id, const std::u16string& name);
  void SetClass(std::uint32_t id, const CLSID& clsid);
  void SetStateBits(std::uint32_t id, std::uint32_t bits, std::uint32_t mask);
  void SetTimes(std::uint32_t id, const std::uint64_t* ctime, const std::uint64_t* mtime);

  // Open handles: at most one per element.
  bool IsOpen(std::uint32_t id) const { return open_.count(id) != 0; }
  void Register(std::uint32_t id, OpenElement* element) { open_[id] = element; }
  void Unregister(std::uint32_t id, OpenElement* element);

  // Stream data.
  StreamChain LoadChain(std::uint32_t id) const;
  std::size_t Read(std::uint32_t id, const StreamChain& chain, std::uint64_t position, void* buffer,
                   std::size_t size);
  void Write(std::uint32_t id, StreamChain& chain, std::uint64_t position, const void* buffer, std::size_t size);
  void Resize(std::uint32_t id, StreamChain& chain, std::uint64_t size);

  // Writes everything changed and then the header (a commit point); a
  // durable one syncs the changed sectors before the header. One that is not
  // durable (an element released or destroyed) is skipped in a file that
  // commits only when asked.
  void CommitPoint(bool durable = false);
  // A durable commit point, then the header to the disk (Commit).
  void Flush();
  // The root was released: a last commit point, the file trimmed and closed,
  // every open element reverted.
  void Close();

 private:
  Document() = default;

  // Loading (document_load.cpp).
  void ReadHeader();
  void ReadFat();
  void ReadDirectory();
  void CheckTrees();
  void CheckStreams();
  void PrepareWriting();
  std::vector<std::uint32_t> WalkChain(std::uint32_t start);
  std::vector<std::uint32_t> WalkMiniChain(std::uint32_t start);
  void ReadSector(std::uint32_t sector, std::uint8_t* out);

  // Allocation (document_alloc.cpp).
  std::uint32_t AllocateSector();
  void FreeSector(std::uint32_t sector);
  void SetFat(std::uint32_t sector, std::uint32_t value);
  void GrowFat();
  std::uint32_t TakeFreshSector();
  std::uint32_t AllocateMiniSector();
  void FreeMiniSector(std::uint32_t sector);
  void SetMiniFat(std::uint32_t sector, std::uint32_t value);
  void FreeChain(const StreamChain& chain);
  void AppendToChain(std::uint32_t id, StreamChain& chain, std::uint32_t sector);
  std::uint32_t NewEntry();
  void Touch(std::uint32_t id);

  // Stream data (document_streams.cpp).
  std::uint64_t FileOffset(std::uint32_t sector) const {
    return (static_cast<std::uint64_t>(sector) + 1) << sectorShift_;
  }
  std::uint64_t MiniOffset(std::uint32_t miniSector) const;
  void Transfer(const StreamChain& chain, std::uint64_t position, void* readInto, const void* writeFrom,
                std::size_t size);
  void EnsureCapacity(std::uint32_t id, StreamChain& chain, std::uint64_t size);
  void AppendFreshRun(std::uint32_t id, StreamChain& chain, std::uint64_t count);
  void CopyOnWrite(std::uint32_t id, StreamChain& chain, std::uint64_t from, std::uint64_t to);
  void ChangeKind(std::uint32_t id, StreamChain& chain, bool toMini, std::uint64_t keep);
  void Zero(std::uint32_t id, StreamChain& chain, std::uint64_t from, std::uint64_t to);
  void PadLastSector(std::uint32_t id, const StreamChain& chain, std::uint64_t writeEnd);

  // The sibling trees (directory_tree.cpp).
  void SetRed(std::uint32_t node, bool red);
  void RotateLeft(std::uint32_t storage, std::uint32_t x);
  void RotateRight(std::uint32_t storage, std::uint32_t x);
  void TreeInsert(std::uint32_t storage, std::uint32_t node);
  void RebalanceAfterInsert(std::uint32_t storage, std::uint32_t node);
  void TreeErase(std::uint32_t storage, std::uint32_t node);
  bool TreeUnlink(std::uint32_t storage, std::uint32_t node, std::uint32_t* x, std::uint32_t* xParent);
  void RebalanceAfterErase(std::uint32_t storage, std::uint32_t x, std::uint32_t xParent);
  void Rebuild(std::uint32_t storage);
  bool IsRed(std::uint32_t node) const { return node != kNoStream && dir_[node].red; }

  // Growing past what version 3 can hold (document_upgrade.cpp).
  void ReserveSpace(std::uint32_t id, StreamChain& chain, std::uint64_t bytes);
  void UpgradeToVersion4();
  void TakeStateFrom(Document& other);

  // Writing (document_commit.cpp).
  void MoveDirtyDirectory();
  void MoveDirtyMiniFat();
  void MoveDirtyFat();
  void WriteDirtySectors();
  void WriteHeader();
  void Trim();
  // Every write and size change of the file goes through these two, so that
  // fileSize_ is the file's size on disk. A write past the end first grows the
  // file to whole sectors beyond it: a writer killed at any moment never
  // leaves a partial last sector.
  void WriteBytes(std::uint64_t offset, const void* data, std::size_t size);
  void SetFileSize(std::uint64_t size);
  static void SerializeEntry(const Entry& entry, std::uint8_t* out);
  void SetLeft(std::uint32_t node, std::uint32_t value);
  void SetRight(std::uint32_t node, std::uint32_t value);
  void Replace(std::uint32_t storage, std::uint32_t parent, std::uint32_t from, std::uint32_t to);
  void ResizeTo(std::uint32_t id, StreamChain& chain, std::uint64_t size, std::uint64_t zeroEnd);

  std::recursive_mutex mutex_;
  std::unique_ptr<Backing> backing_;
  bool writable_ = false;
  bool closed_ = false;
  bool loaded_ = false;  // a file that failed to load is closed untouched
  bool commitOnRelease_ = true;
  std::uint64_t generation_ = 0;

  int version_ = 3;
  std::uint32_t sectorShift_ = 9;
  std::uint32_t sectorSize_ = 512;
  std::uint32_t perSector_ = 128;  // 32-bit entries in a sector
  std::uint64_t fileSize_ = 0;
  std::uint32_t fileSectors_ = 0;  // sectors after the header the file holds (or will)

  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> fatSectors_;    // where each FAT sector lies
  std::vector<std::uint32_t> difatSectors_;  // the DIFAT chain
  std::vector<std::uint32_t> miniFat_;
  std::vector<std::uint32_t> miniFatChain_;
  std::vector<std::uint32_t> miniChain_;  // the mini stream's sectors
  std::uint32_t miniSectors_ = 0;         // mini sectors the mini stream holds
  std::vector<Entry> dir_;
  std::vector<std::uint32_t> dirChain_;

  // What the last written header uses; such sectors are never rewritten.
  std::vector<bool> committed_;
  std::vector<bool> miniCommitted_;
  // Free sectors that may be taken now, and those free only after the next
  // commit point.
  std::set<std::uint32_t> reusable_;
  std::vector<std::uint32_t> pending_;
  std::set<std::uint32_t> miniReusable_;
  std::vector<std::uint32_t> miniPending_;
  std::set<std::uint32_t> freeEntries_;

  // Changes since the last commit point.
  // Sectors whose FAT entry changed, as runs [first, last]: streams grow in
  // runs, so few runs hold many sectors.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> touchedSectors_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> touchedMini_;  // runs as touchedSectors_
  void TouchMini(std::uint32_t sector);
  DirtySet dirtyFat_;      // FAT sector indices
  DirtySet dirtyMiniFat_;  // mini-FAT sector indices
  DirtySet dirtyDir_;      // directory sector indices
  DirtySet dirtyDifat_;    // DIFAT sector indices
  bool changed_ = false;

  std::unordered_map<std::uint32_t, OpenElement*> open_;

  // While loading: the header's fields and which sectors a chain owns.
  std::uint32_t firstDir_ = kEndOfChain;
  std::uint32_t firstMiniFat_ = kEndOfChain;
  std::uint32_t numMiniFat_ = 0;
  std::uint32_t firstDifat_ = kEndOfChain;
  std::uint32_t numDifat_ = 0;
  std::uint32_t numFat_ = 0;
  std::vector<std::uint8_t> owned_;
  std::vector<std::uint8_t> miniOwned_;
};

}  // namespace zx::compound
