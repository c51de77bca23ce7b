// The machine-wide lock on Linux: an exclusive flock on "bases.lock" in the
// platform root. flock belongs to the open file, so within one process the
// file is opened once and a depth counts the holders on the owning thread;
// the process's own threads queue on a mutex first.
#include "platform/bases_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/platform_root.h"
#include "platform/posix/file_status.h"

namespace zx::platform {
namespace {

std::recursive_mutex processLock;
int depth = 0;     // guarded by processLock
int lockFile = -1;  // open while depth > 0

void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

// Opens the lock file, making it (and the root) when missing. A user who may
// not write the root still locks through a file opened for reading.
int OpenLockFile(const std::string& path, const std::string& root) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    MakeFolders(root);
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

BasesLock::BasesLock() {
  processLock.lock();
  if (depth > 0) {
    ++depth;
    status_ = S_OK;
    return;
  }
  const std::string root = Root();
  const std::string path = root + "/bases.lock";
  const int fd = OpenLockFile(path, root);
  if (fd < 0) {
    status_ = HRESULT_FROM_WIN32(files::ErrorFor(errno, path));
    processLock.unlock();
    return;
  }
  int locked;
  while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    status_ = HRESULT_FROM_WIN32(files::ErrorFor(errno, path));
    close(fd);
    processLock.unlock();
    return;
  }
  lockFile = fd;
  depth = 1;
  status_ = S_OK;
}

BasesLock::~BasesLock() {
  if (status_ != S_OK) return;
  if (--depth == 0) {
    close(lockFile);  // releases the flock
    lockFile = -1;
  }
  processLock.unlock();
}

}  // namespace zx::platform
