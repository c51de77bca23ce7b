// The file layer of the Linux build: the Win32 file calls the component
// uses, carried out with POSIX calls on mapped Windows paths. Deleting or
// replacing a file that is open is refused, as Windows refuses it.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/file_opening.h"
#include "platform/posix/file_status.h"
#include "platform/posix/name_pattern.h"
#include "platform/posix/windows_path.h"

namespace zx::platform {
namespace {

using files::ErrorFor;
using files::IsFolder;
using files::SetError;

std::string FolderOf(std::string native) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const std::size_t slash = native.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
}

// The new entries of a folder on the disk. A file system that cannot sync
// folders leaves it to its own order; a folder that is gone has none.
bool SyncFolder(const std::string& folder) {
  const Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen()) return errno == ENOENT || errno == ENOTDIR || SetError(ErrorFor(errno, folder));
  if (fsync(fd.Get()) == 0 || errno == EINVAL || errno == EROFS) return true;
  return SetError(ErrorFor(errno, folder));
}

// The folders whose syncs a SyncBatch of this thread holds back, and the
// folders of the files it wrote, whose bytes it puts on the disk.
struct HeldSyncs {
  int depth = 0;
  std::set<std::string> folders;
  std::set<std::string> written;
};
thread_local HeldSyncs held;

// The bytes of every file written in the folders, with one sync of each file
// system that holds them (a sync per file would cost a disk flush per file).
bool SyncWrittenFiles(const std::set<std::string>& folders) {
  std::set<dev_t> synced;
  bool ok = true;
  for (const std::string& folder : folders) {
    const Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info{};
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0) {
      // A folder that is gone took its files with it.
      if (errno != ENOENT && errno != ENOTDIR) ok = SetError(ErrorFor(errno, folder));
      continue;
    }
    if (!synced.insert(info.st_dev).second) continue;
    if (syncfs(fd.Get()) != 0) ok = SetError(ErrorFor(errno, folder));
  }
  return ok;
}

// Makes a new entry of the folder holding native durable: the registry
// entries written after a folder or file is made name it, and must never
// outlive it across a crash of the machine. Within a batch, later.
void SyncFolderOf(const std::string& native) {
  if (held.depth > 0) {
    held.folders.insert(FolderOf(native));
    return;
  }
  SyncFolder(FolderOf(native));
}

class PosixFileSystem final : public FileSystem {
 public:
  bool MakeFolder(const std::string& path) override {
    const MappedPath mapped = MapWindowsPath(path);
    const std::string& native = mapped.native;
    if (native.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    // What the mapping found is there already: mkdir would only refuse it.
    if (mapped.exists) return SetError(ERROR_ALREADY_EXISTS);
    if (mkdir(native.c_str(), 0777) == 0) {
      SyncFolderOf(native);
      return SetError(ERROR_SUCCESS);
    }
    // A missing parent is a missing path here, whatever lies above it.
    if (errno == ENOENT) return SetError(ERROR_PATH_NOT_FOUND);
    return SetError(ErrorFor(errno, native));
  }

  bool RemoveFolder(const std::string& path) override {
    const MappedPath mapped = MapWindowsPath(path);
    if (mapped.native.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    struct stat info{};
    // A link to a folder goes as itself, as RemoveDirectoryA removes a
    // directory link or junction and never touches what it leads to.
    if (lstat(mapped.native.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && IsFolder(mapped.native)) {
      if (unlink(mapped.native.c_str()) == 0) return SetError(ERROR_SUCCESS);
      return SetError(ErrorFor(errno, mapped.native));
    }
    if (rmdir(mapped.native.c_str()) == 0) return SetError(ERROR_SUCCESS);
    const int error = errno;
    if (error == ENOTDIR && lstat(mapped.native.c_str(), &info) == 0) return SetError(ERROR_DIRECTORY);
    if (error == EEXIST) return SetError(ERROR_DIR_NOT_EMPTY);
    return SetError(ErrorFor(error, mapped.native));
  }

  bool RemoveFile(const std::string& path) override {
    const std::string native = MapWindowsPath(path).native;
    if (native.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    if (IsFolder(native)) return SetError(ERROR_ACCESS_DENIED);
    if (files::IsOpenElsewhere(native)) return SetError(ERROR_SHARING_VIOLATION);
    // A file without any write permission is the read-only file of Windows,
    // which DeleteFileA refuses; a link goes as itself whatever it leads to.
    struct stat own{};
    if (lstat(native.c_str(), &own) == 0 && S_ISREG(own.st_mode) && (own.st_mode & 0222) == 0)
      return SetError(ERROR_ACCESS_DENIED);
    if (unlink(native.c_str()) == 0) return SetError(ERROR_SUCCESS);
    return SetError(ErrorFor(errno, native));
  }

  bool CopyOneFile(const std::string& from, const std::string& to, bool failIfExists) override {
    const std::string source = MapWindowsPath(from).native;
    const std::string target = MapWindowsPath(to).native;
    if (source.empty() || target.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    struct stat info{};
    Descriptor in(files::OpenShared(source, &info));
    if (in.Get() < 0) return false;
    struct stat existing{};
    if (stat(target.c_str(), &existing) == 0) {
      if (S_ISDIR(existing.st_mode)) return SetError(ERROR_ACCESS_DENIED);
      if (failIfExists) return SetError(ERROR_FILE_EXISTS);
    }
    const bool created = stat(target.c_str(), &existing) != 0;
    Descriptor out(files::OpenAlone(target, failIfExists, info.st_mode & 0777));
    if (out.Get() < 0) return false;

    std::vector<unsigned char> buffer(64 * 1024);
    bool ok = true;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
      std::size_t done = 0;
      if (!files::ReadSome(in.Get(), buffer.data(), buffer.size(), &done)) {
        ok = false, error = ERROR_READ_FAULT;
        break;
      }
      if (done == 0) break;
      if (!files::WriteAll(out.Get(), buffer.data(), done)) {
        ok = false, error = ErrorFor(errno, target);
        break;
      }
    }
    if (ok) {
      // The copy keeps the source's permissions and time of last change.
      fchmod(out.Get(), info.st_mode & 0777);
      const timespec times[2] = {info.st_atim, info.st_mtim};
      futimens(out.Get(), times);
      // On disk before anything names it.
      if (fsync(out.Get()) != 0 && errno != EINVAL && errno != EROFS) ok = false, error = ErrorFor(errno, target);
      if (ok && !out.Close()) ok = false, error = ErrorFor(errno, target);
      if (ok && created) SyncFolderOf(target);
    }
    if (!ok) {
      out.Close();
      if (created) unlink(target.c_str());  // no half copy left behind
      return SetError(error);
    }
    return SetError(ERROR_SUCCESS);
  }

  bool MoveEntry(const std::string& from, const std::string& to) override {
    const std::string source = MapWindowsPath(from).native;
    const std::string target = MapWindowsPath(to).native;
    if (source.empty() || target.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    struct stat info{};
    if (lstat(source.c_str(), &info) != 0) return SetError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFor(errno, source));
    if (S_ISREG(info.st_mode) && files::IsOpenElsewhere(source)) return SetError(ERROR_SHARING_VIOLATION);
    // One step that never replaces what is there: the entry is at its old
    // place or at its new one, whenever the process or the machine stops.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return SetError(ERROR_ALREADY_EXISTS);
      if (errno == ENOENT) return SetError(ERROR_PATH_NOT_FOUND);
      return SetError(ErrorFor(errno, target));
    }
    SyncFolderOf(target);
    SyncFolderOf(source);
    return SetError(ERROR_SUCCESS);
  }

  std::vector<FolderEntry> ListFolder(const std::string& pattern) override {
    std::vector<FolderEntry> entries;
    const std::size_t split = pattern.find_last_of("\\/");
    const std::string folder = split == std::string::npos ? std::string() : pattern.substr(0, split);
    const std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
    if (!namePattern.empty() && namePattern.find_first_not_of('.') == std::string::npos)
      return ListDots(folder, namePattern);
    const MappedPath mapped = MapWindowsPath(split == 0 ? std::string("\\") : folder.empty() ? "." : folder);
    const std::string prefix = split == std::string::npos ? std::string() : folder + "\\";

    FolderListing listing(mapped.native.empty() ? "" : mapped.native.c_str());
    if (mapped.native.empty() || !listing.IsOpen()) {
      SetError(mapped.native.empty() || errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                                           : ErrorFor(errno, mapped.native));
      return entries;
    }
    struct Listed {
      std::u16string folded;
      std::string name;
      unsigned char type;
      bool operator<(const Listed& other) const {
        return folded != other.folded ? folded < other.folded : name < other.name;
      }
    };
    std::vector<Listed> sorted;
    while (const dirent* entry = listing.Next()) {
      const std::string name = entry->d_name;
      // "." and ".." are added in front below; a name holding a backslash
      // could not be named by a Windows path.
      if (name == "." || name == ".." || name.find('\\') != std::string::npos) continue;
      if (MatchesNamePattern(namePattern, name)) sorted.push_back({FoldFileName(name), name, entry->d_type});
    }
    std::sort(sorted.begin(), sorted.end());

    auto add = [&](const std::string& name, unsigned char type) {
      FolderEntry entry;
      entry.name = name;
      entry.fullPath = prefix + name;
      // The listing's own word on the kind where it gives one; a link is
      // looked at for what it leads to.
      if (type == DT_DIR || type == DT_REG) {
        entry.isFolder = type == DT_DIR;
      } else {
        entry.isFolder = IsFolder(mapped.native + "/" + name);
        struct stat own{};
        entry.isLink = lstat((mapped.native + "/" + name).c_str(), &own) == 0 && S_ISLNK(own.st_mode);
      }
      entries.push_back(std::move(entry));
    };
    if (!mapped.isDriveRoot)
      for (const char* dots : {".", ".."})
        if (MatchesNamePattern(namePattern, dots)) add(dots, DT_UNKNOWN);
    for (const Listed& item : sorted) add(item.name, item.type);
    SetError(entries.empty() ? ERROR_FILE_NOT_FOUND : ERROR_NO_MORE_FILES);
    return entries;
  }

  std::unique_ptr<FileReader> OpenRead(const std::string& path) override {
    // A path spelled as on disk (a save reads the names its listing gave)
    // opens at once; only one that is not there as spelled is looked up
    // without regard to case.
    const std::string spelled = SpelledPath(path);
    if (spelled.empty()) return SetError(ERROR_PATH_NOT_FOUND), nullptr;
    struct stat info{};
    Descriptor fd = files::OpenShared(spelled, &info);
    if (!fd.IsOpen() && (LastError() == ERROR_FILE_NOT_FOUND || LastError() == ERROR_PATH_NOT_FOUND)) {
      const std::string native = MapWindowsPath(path).native;
      if (native.empty()) return SetError(ERROR_PATH_NOT_FOUND), nullptr;
      if (native != spelled) fd = files::OpenShared(native, &info);
    }
    if (!fd.IsOpen()) return nullptr;
    SetError(ERROR_SUCCESS);
    return files::MakeReader(std::move(fd), static_cast<std::uint64_t>(info.st_size));
  }

  std::unique_ptr<FileWriter> OpenWrite(const std::string& path) override {
    const std::string native = MapWindowsPath(path).native;
    if (native.empty()) return SetError(ERROR_PATH_NOT_FOUND), nullptr;
    struct stat existing{};
    const bool created = stat(native.c_str(), &existing) != 0;
    if (!created && S_ISDIR(existing.st_mode)) return SetError(ERROR_ACCESS_DENIED), nullptr;
    Descriptor fd = files::OpenAlone(native, false, 0666);
    if (!fd.IsOpen()) return nullptr;
    // Outside a batch a written file is left to the system's order, as
    // its bytes are; in one, its name and its bytes go to the disk with the
    // others'.
    if (held.depth > 0) {
      if (created) SyncFolderOf(native);
      held.written.insert(FolderOf(native));
    }
    SetError(ERROR_SUCCESS);
    return files::MakeWriter(std::move(fd));
  }

  bool FileExists(const std::string& path) override {
    const std::string native = MapWindowsPath(path).native;
    if (native.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    struct stat info{};
    if (stat(native.c_str(), &info) != 0) return SetError(ErrorFor(errno, native));
    if (S_ISDIR(info.st_mode)) return SetError(ERROR_FILE_NOT_FOUND);
    return SetError(ERROR_SUCCESS);
  }

  bool FolderExists(const std::string& path) override {
    const MappedPath mapped = MapWindowsPath(path);
    if (mapped.native.empty()) return SetError(ERROR_PATH_NOT_FOUND);
    struct stat info{};
    if (stat(mapped.native.c_str(), &info) != 0) return SetError(ErrorFor(errno, mapped.native));
    if (!S_ISDIR(info.st_mode)) return SetError(ERROR_PATH_NOT_FOUND);
    return SetError(ERROR_SUCCESS);
  }

  DWORD LastError() const override { return files::LastError(); }

 private:
  // "dir\." names dir itself and "dir\.." its parent, as whole paths do;
  // more dots are dropped as trailing dots, leaving no name.
  std::vector<FolderEntry> ListDots(std::string folder, const std::string& dots) {
    if (dots.size() <= 2) {
      for (std::size_t up = dots.size() - 1; up > 0; --up) {
        const std::size_t split = folder.find_last_of("\\/");
        folder = split == std::string::npos ? std::string() : folder.substr(0, split);
      }
      const std::size_t split = folder.find_last_of("\\/");
      const bool named = split != std::string::npos && split + 1 < folder.size() && folder.substr(split + 1) != "." &&
                         folder.substr(split + 1) != "..";
      if (named) return ListFolder(folder);
    }
    SetError(ERROR_FILE_NOT_FOUND);
    return {};
  }
};

}  // namespace

SyncBatch::SyncBatch() { ++held.depth; }

SyncBatch::~SyncBatch() {
  if (held.depth == 1) Flush();
  --held.depth;
}

bool SyncBatch::Flush() {
  std::set<std::string> written;
  written.swap(held.written);
  bool ok = SyncWrittenFiles(written);
  std::vector<std::string> folders(held.folders.begin(), held.folders.end());
  held.folders.clear();
  // The deepest first: a folder's own entries reach the disk before the
  // entry that names it in its parent.
  std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
  });
  for (const std::string& folder : folders) ok = SyncFolder(folder) && ok;
  return ok;
}

FileSystem& SystemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

std::string NativePath(const std::string& windowsPath) { return MapWindowsPath(windowsPath).native; }

}  // namespace zx::platform
