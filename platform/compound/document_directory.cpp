// Adding, removing and renaming elements.
#include "platform/compound/document.h"
#include "platform/compound/status.h"

namespace zx::compound {

// Changes the directory in memory only; Touch records altered entries for the next commit point to
// write. A sibling tree not marked treeSound is rebuilt before an entry goes in or out, because
// both steps rely on its order.
std::uint32_t Document::Add(std::uint32_t storage, const std::u16string& name, std::uint8_t type) {
  if (!dir_[storage].treeSound) Rebuild(storage);
  const std::uint32_t id = NewEntry();
  Entry& e = dir_[id];
  e = Entry{};
  e.name = name;
  e.type = type;
  e.storage = storage;
  e.start = kEndOfChain;
  // The name must be set by now, since it decides the place in the tree.
  TreeInsert(storage, id);
  Touch(id);
  return id;
}

void Document::Remove(std::uint32_t id) {
  std::vector<std::uint32_t> doomed;
  std::vector<std::uint32_t> stack{id};
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    doomed.push_back(at);
    if (dir_[at].type == kTypeStorage)
      for (const std::uint32_t child : Children(at)) stack.push_back(child);
  }
  const std::uint32_t storage = dir_[id].storage;
  if (!dir_[storage].treeSound) Rebuild(storage);
  // Only the top entry leaves a tree; the trees below it vanish with their storages.
  TreeErase(storage, id);
  for (const std::uint32_t at : doomed) {
    if (auto open = open_.find(at); open != open_.end()) {
      open->second->MarkReverted();
      open_.erase(open);
    }
    // The chain is found through the entry's start and size, so it is freed before the entry is
    // cleared.
    if (dir_[at].type == kTypeStream && dir_[at].size > 0) FreeChain(LoadChain(at));
    dir_[at] = Entry{};
    Touch(at);
    freeEntries_.insert(at);
  }
}

void Document::Rename(std::uint32_t id, const std::u16string& name) {
  const std::uint32_t storage = dir_[id].storage;
  if (!dir_[storage].treeSound) Rebuild(storage);
  // The entry must leave the tree while it still has the old name it was sorted by.
  TreeErase(storage, id);
  dir_[id].name = name;
  TreeInsert(storage, id);
}

void Document::SetClass(std::uint32_t id, const CLSID& clsid) {
  dir_[id].clsid = clsid;
  Touch(id);
}

void Document::SetStateBits(std::uint32_t id, std::uint32_t bits, std::uint32_t mask) {
  dir_[id].stateBits = (dir_[id].stateBits & ~mask) | (bits & mask);
  Touch(id);
}

void Document::SetTimes(std::uint32_t id, const std::uint64_t* ctime, const std::uint64_t* mtime) {
  if (ctime) dir_[id].ctime = *ctime;
  if (mtime) dir_[id].mtime = *mtime;
  Touch(id);
}

void Document::Unregister(std::uint32_t id, OpenElement* element) {
  auto open = open_.find(id);
  // Entry numbers are reused, so a late call must not remove a newer element registered under the
  // same id.
  if (open != open_.end() && open->second == element) open_.erase(open);
}

}  // namespace zx::compound
