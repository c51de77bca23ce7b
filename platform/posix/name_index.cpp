#include "platform/posix/name_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/posix/owned_handles.h"
#include "platform/posix/windows_path.h"

namespace zx::platform {
namespace {

// What changes a folder's names, and the ends of a watch.
constexpr std::uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchEnds = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// Folders indexed at once; the least recently asked goes first.
constexpr std::size_t kMostFolders = 64;

// File systems on which every change passes through this kernel, so that
// its notifications tell of all of them.
bool IsLocal(int fd) {
  struct statfs info{};
  if (fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
    case 0x794C7630UL:  // overlayfs
      return true;
    default:
      return false;
  }
}

bool IsDots(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// The smallest entry of the open folder whose folded name is wanted.
bool ScanFolder(FolderListing& listing, const std::u16string& wanted, std::string* found) {
  bool any = false;
  while (const dirent* entry = listing.Next()) {
    if (IsDots(entry->d_name)) continue;
    const std::string name = entry->d_name;
    if (FoldFileName(name) == wanted && (!any || name < *found)) {
      *found = name;
      any = true;
    }
  }
  return any;
}

bool ListAndFind(const std::string& folder, const std::string& part, std::string* found) {
  FolderListing listing(folder.empty() ? "/" : folder.c_str());
  return listing.IsOpen() && ScanFolder(listing, FoldFileName(part), found);
}

struct FolderIndex {
  dev_t device = 0;
  ino_t inode = 0;
  std::unordered_map<std::u16string, std::set<std::string>> names;  // folded name -> spellings
  std::vector<std::string> paths;                                   // the paths it was asked by
  std::list<int>::iterator age;
};

class Indexes {
 public:
  bool Find(const std::string& folder, const std::string& part, std::string* found) {
    const std::string path = folder.empty() ? std::string("/") : folder;
    std::lock_guard guard(mutex_);
    if (!Ready()) return ListAndFind(path, part, found);
    Drain();
    if (!Ready()) return ListAndFind(path, part, found);
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    FolderIndex* index = nullptr;
    if (const auto known = byPath_.find(path); known != byPath_.end()) {
      index = &byWatch_.at(known->second);
      if (index->device != info.st_dev || index->inode != info.st_ino) {
        Forget(known->second, true);
        index = nullptr;
      }
    }
    if (!index) index = Build(path, info);
    if (!index) return ListAndFind(path, part, found);
    ages_.splice(ages_.begin(), ages_, index->age);
    const auto spellings = index->names.find(FoldFileName(part));
    if (spellings == index->names.end() || spellings->second.empty()) return false;
    *found = *spellings->second.begin();
    return true;
  }

 private:
  // The notification queue of this process: a child after fork lets go of
  // its parent's queue unread, and starts its own.
  bool Ready() {
    const pid_t self = getpid();
    if (owner_ != self) {
      queue_.Close();
      Clear();
      owner_ = self;
      unavailable_ = false;
    }
    if (unavailable_) return false;
    if (!queue_.IsOpen()) queue_ = Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!queue_.IsOpen()) unavailable_ = true;
    return queue_.IsOpen();
  }

  void Clear() {
    byWatch_.clear();
    byPath_.clear();
    ages_.clear();
  }

  // Everything lost: a new queue and new listings.
  void Reset() {
    queue_.Close();
    Clear();
  }

  // Applies every change queued so far. Each notification says of one
  // spelling that it is there or is gone; applied in order they give the
  // folder as it is now, also where the listing already showed some of them.
  void Drain() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t size = read(queue_.Get(), buffer, sizeof buffer);
      if (size < 0 && errno == EINTR) continue;
      if (size < 0 && errno == EAGAIN) return;
      if (size <= 0) return Reset();
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) return Reset();
        const auto index = byWatch_.find(event->wd);
        if (index == byWatch_.end()) continue;
        if (event->mask & kWatchEnds) {
          Forget(event->wd, !(event->mask & IN_IGNORED));
          continue;
        }
        if (event->len == 0 || IsDots(event->name)) continue;
        const std::string name = event->name;
        const std::u16string folded = FoldFileName(name);
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          index->second.names[folded].insert(name);
        } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
          const auto spellings = index->second.names.find(folded);
          if (spellings == index->second.names.end()) continue;
          spellings->second.erase(name);
          if (spellings->second.empty()) index->second.names.erase(spellings);
        }
      }
    }
  }

  void Forget(int watch, bool removeWatch) {
    const auto index = byWatch_.find(watch);
    if (index == byWatch_.end()) return;
    for (const std::string& path : index->second.paths) byPath_.erase(path);
    ages_.erase(index->second.age);
    byWatch_.erase(index);
    if (removeWatch) inotify_rm_watch(queue_.Get(), watch);
  }

  // Watches the folder, then lists it: whatever changes after the watch
  // began is queued, whatever came before is in the listing. The folder is
  // opened once and both are taken from that opening, so they see one
  // folder even if the path is replaced meanwhile.
  FolderIndex* Build(const std::string& path, const struct stat& info) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat own{};
    if (!fd.IsOpen() || fstat(fd.Get(), &own) != 0) return nullptr;
    if (own.st_dev != info.st_dev || own.st_ino != info.st_ino || !IsLocal(fd.Get())) return nullptr;
    const std::string opened = "/proc/self/fd/" + std::to_string(fd.Get());
    const int watch = inotify_add_watch(queue_.Get(), opened.c_str(), kWatched);
    if (watch < 0) return nullptr;
    if (const auto same = byWatch_.find(watch); same != byWatch_.end()) {
      // The same folder by another path.
      if (same->second.device != own.st_dev || same->second.inode != own.st_ino) {
        Forget(watch, true);
        return nullptr;
      }
      same->second.paths.push_back(path);
      byPath_[path] = watch;
      return &same->second;
    }
    FolderIndex index;
    index.device = own.st_dev;
    index.inode = own.st_ino;
    FolderListing listing(Descriptor(dup(fd.Get())));
    if (!listing.IsOpen()) {
      inotify_rm_watch(queue_.Get(), watch);
      return nullptr;
    }
    errno = 0;
    while (const dirent* entry = listing.Next()) {
      if (IsDots(entry->d_name)) continue;
      const std::string name = entry->d_name;
      index.names[FoldFileName(name)].insert(name);
    }
    const bool complete = errno == 0;
    if (!complete) {
      inotify_rm_watch(queue_.Get(), watch);
      return nullptr;
    }
    while (byWatch_.size() >= kMostFolders && !ages_.empty()) Forget(ages_.back(), true);
    index.paths.push_back(path);
    ages_.push_front(watch);
    index.age = ages_.begin();
    byPath_[path] = watch;
    return &(byWatch_[watch] = std::move(index));
  }

  std::mutex mutex_;
  pid_t owner_ = 0;
  Descriptor queue_;
  bool unavailable_ = false;
  std::unordered_map<int, FolderIndex> byWatch_;
  std::unordered_map<std::string, int> byPath_;
  std::list<int> ages_;  // watches, most recently asked first
};

}  // namespace

bool FindNoCase(const std::string& folder, const std::string& part, std::string* found) {
  // Kept for the life of the process, also past the end of main.
  static Indexes& indexes = *new Indexes;
  return indexes.Find(folder, part, found);
}

}  // namespace zx::platform
