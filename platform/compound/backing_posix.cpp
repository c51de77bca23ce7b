// Files on POSIX systems: pread/pwrite on a descriptor held with flock, so
// that a second open, in this process or another, sees the file in use.
#if !defined(_WIN32)

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/compound/backing.h"
#include "platform/compound/status.h"
#include "platform/posix/owned_handles.h"

namespace zx::compound {
namespace {

// The flock taken before construction belongs to the open descriptor, so the file stays locked
// until fd_ is closed. Positions are passed with each call; the descriptor's own file position is
// not used.
class File final : public Backing {
 public:
  File(platform::Descriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    std::size_t done = 0;
    // pread may answer fewer bytes than asked, so the loop goes on until the buffer is full or the
    // file ends.
    while (done < size) {
      const ssize_t n =
          ::pread(fd_.Get(), static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        // A signal interrupted the call before it read anything; the same range is asked for
        // again.
        if (errno == EINTR) continue;
        Fail(STG_E_READFAULT);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    std::size_t done = 0;
    // pwrite may take only part of the bytes; the rest is written from where it stopped.
    while (done < size) {
      const ssize_t n =
          ::pwrite(fd_.Get(), static_cast<const char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // A full disk and a file over the size limit both count as a full medium.
        Fail(errno == ENOSPC || errno == EFBIG ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);
      }
      done += static_cast<std::size_t>(n);
    }
  }
  std::uint64_t Size() override {
    struct stat st;
    if (::fstat(fd_.Get(), &st) != 0) Fail(STG_E_READFAULT);
    return static_cast<std::uint64_t>(st.st_size);
  }
  void SetSize(std::uint64_t size) override {
    if (::ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0)
      Fail(errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);
  }
  void Sync() override {
    // fdatasync also writes the metadata needed to read the data back, such as a changed size, but
    // not the timestamps.
    if (::fdatasync(fd_.Get()) != 0) Fail(STG_E_WRITEFAULT);
  }
  std::string Path() const override { return path_; }
  // Only the recorded name changes; the descriptor follows the file through a rename.
  void Renamed(const std::string& path) override { path_ = path; }

 private:
  platform::Descriptor fd_;
  std::string path_;
};

HRESULT OpenStatus(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      // ENOENT does not tell a missing file from a missing folder, so the folder is looked up.
      // "/data/a" gives "/data", "/a" gives "/", and "a" gives the current folder.
      const std::size_t slash = path.find_last_of('/');
      const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
      struct stat st;
      return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
    }
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return STG_E_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
      return STG_E_TOOMANYOPENFILES;
    default:
      return STG_E_ACCESSDENIED;
  }
}

// Takes the share lock without waiting; false when another holder has it.
bool Lock(int fd, Sharing sharing) {
  // Several kDenyWrite holders can share a file, while one of them is enough to keep a kExclusive
  // holder out. flock is advisory: it binds only those who also take it.
  const int kind = sharing == Sharing::kExclusive ? LOCK_EX : LOCK_SH;
  while (::flock(fd, kind | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A compound file is a regular file: a folder, a pipe or a device is not
// one (and opening a pipe would wait for a writer: it is opened without
// waiting and checked first).
bool IsRegularFile(int fd) {
  struct stat st;
  // Clearing the flags ends the non-blocking mode the file was opened with; F_SETFL leaves the
  // access mode alone.
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, 0) == 0;
}

}  // namespace

HRESULT OpenFileBacking(const std::string& path, Access access, Sharing sharing, std::unique_ptr<Backing>* out) {
  // O_NONBLOCK keeps the open of a pipe from waiting, and O_NOCTTY keeps a terminal from becoming
  // the controlling one, before IsRegularFile turns both away.
  const int flags = (access == Access::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  platform::Descriptor fd(::open(path.c_str(), flags));
  // errno is read before any other call can change it.
  if (!fd.IsOpen() && (errno == EISDIR || errno == ENXIO)) return STG_E_ACCESSDENIED;
  if (!fd.IsOpen()) return OpenStatus(errno, path);
  if (!IsRegularFile(fd.Get())) return STG_E_ACCESSDENIED;
  if (!Lock(fd.Get(), sharing)) return STG_E_SHAREVIOLATION;
  *out = std::make_unique<File>(std::move(fd), path);
  return S_OK;
}

HRESULT ReplaceFileBacking(const std::string& path, const std::vector<std::uint8_t>& image, bool failIfExists,
                           std::unique_ptr<Backing>* out) {
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && failIfExists) return STG_E_FILEALREADYEXISTS;
  if (exists && !S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;

  // The old file stays locked by us while the new one takes its name, so no
  // other holder loses it under its feet.
  platform::Descriptor old;
  if (exists) {
    old = platform::Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (old.IsOpen() && !Lock(old.Get(), Sharing::kExclusive)) return E_FAIL;
  }
  std::unique_ptr<Backing> file;
  HRESULT status = CreateSideFile(path, &file);
  if (FAILED(status)) return E_FAIL;  // the platform answers E_FAIL for a missing folder too
  const std::string side = file->Path();
  if (status == S_OK) {
    status = Guard([&] {
      file->WriteAt(0, image.data(), image.size());
      file->Sync();
      return S_OK;
    });
  }
  if (status == S_OK && !RenameFile(side, path)) status = E_FAIL;
  if (status != S_OK) ::unlink(side.c_str());
  old.Close();
  if (status != S_OK) return status;
  if (!SyncFolderOf(path)) return STG_E_WRITEFAULT;
  file->Renamed(path);
  *out = std::move(file);
  return S_OK;
}

namespace {

// Whether name is leaf's side file: leaf, ".~zx", the process number, "-"
// and the count.
bool IsSideFileOf(const std::string& name, const std::string& leaf) {
  const std::string start = leaf + ".~zx";
  if (name.compare(0, start.size(), start) != 0) return false;
  const std::string rest = name.substr(start.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return false;
  return rest.find_first_not_of("0123456789-") == std::string::npos && rest.find('-', dash + 1) == std::string::npos;
}

// Whether the descriptor's file is still the one at path.
bool StillAt(int fd, const std::string& path) {
  struct stat held;
  struct stat named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Removes the side files of path that a process ended before it renamed
// them left: a side file is locked for as long as its maker lives, so one
// that can be locked is nobody's.
void RemoveLeftSideFiles(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> found;
  platform::FolderListing listing(folder.c_str());
  if (listing.IsOpen())
    while (const dirent* entry = listing.Next())
      if (IsSideFileOf(entry->d_name, leaf)) found.push_back(folder + "/" + entry->d_name);
  for (const std::string& side : found) {
    const platform::Descriptor fd(::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.IsOpen() || !IsRegularFile(fd.Get()) || !Lock(fd.Get(), Sharing::kExclusive)) continue;
    if (StillAt(fd.Get(), side)) ::unlink(side.c_str());
  }
}

}  // namespace

HRESULT CreateSideFile(const std::string& path, std::unique_ptr<Backing>* out) {
  static std::atomic<unsigned> counter{0};
  RemoveLeftSideFiles(path);
  // A file made here can be taken for a left one between its making and its
  // lock; it is then made again under the next name.
  for (int attempt = 0;; ++attempt) {
    const std::string side = path + ".~zx" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    platform::Descriptor fd(::open(side.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.IsOpen()) return OpenStatus(errno, side);
    if (Lock(fd.Get(), Sharing::kExclusive) && StillAt(fd.Get(), side)) {
      *out = std::make_unique<File>(std::move(fd), side);
      return S_OK;
    }
    if (attempt == 8) {
      if (StillAt(fd.Get(), side)) ::unlink(side.c_str());
      return STG_E_SHAREVIOLATION;
    }
  }
}

bool RenameFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // A file's name is stored in its folder, so syncing the file alone does not make a rename last;
  // the folder needs its own fsync.
  const platform::Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.IsOpen() && ::fsync(fd.Get()) == 0;
}

}  // namespace zx::compound

#endif
