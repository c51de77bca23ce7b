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
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "platform/bases_lock_wait.h"
#include "platform/platform_root.h"
#include "platform/posix/file_status.h"
#include "platform/posix/owned_handles.h"

namespace zx::platform {
namespace {

std::recursive_timed_mutex processLock;
int depth = 0;        // guarded by processLock
Descriptor lockFile;  // open while depth > 0; closing it releases the flock

void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

// Opens the lock file, making it (and the root) when missing. A user who may
// not write the root still locks through a file opened for reading.
Descriptor OpenLockFile(const std::string& path, const std::string& root) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    MakeFolders(root);
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return Descriptor(fd);
}

// Takes the flock, telling of the wait once it has lasted until the notice
// is due (unless told already); answers flock's result.
int LockFile(int fd, std::chrono::steady_clock::time_point noticeDue, bool* told) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return -1;
    if (*told || std::chrono::steady_clock::now() >= noticeDue) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!*told) {
    *told = true;
    TellBasesLockWait();
  }
  int locked;
  while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return locked;
}

}  // namespace

BasesLock::BasesLock() {
  // Everything that allocates comes before the process's mutex is taken,
  // so that nothing thrown can leave it held.
  std::string root;
  std::string path;
  try {
    root = Root();
    path = root + "/bases.lock";
  } catch (const std::bad_alloc&) {
    status_ = E_OUTOFMEMORY;
    return;
  }
  const auto noticeDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBasesLockNoticeMilliseconds);
  bool told = false;
  if (!processLock.try_lock_until(noticeDue)) {
    told = true;
    TellBasesLockWait();
    processLock.lock();
  }
  if (depth > 0) {
    ++depth;
    status_ = S_OK;
    return;
  }
  HRESULT failure = S_OK;
  try {
    Descriptor file = OpenLockFile(path, root);
    if (!file.IsOpen()) {
      failure = HRESULT_FROM_WIN32(files::ErrorFor(errno, path));
    } else if (LockFile(file.Get(), noticeDue, &told) != 0) {
      const int error = errno;
      file.Close();
      failure = HRESULT_FROM_WIN32(files::ErrorFor(error, path));
    } else {
      lockFile = std::move(file);
      depth = 1;
    }
  } catch (const std::bad_alloc&) {
    failure = E_OUTOFMEMORY;
  }
  if (failure != S_OK) {
    processLock.unlock();
    status_ = failure;
    return;
  }
  status_ = S_OK;
}

BasesLock::~BasesLock() {
  if (status_ != S_OK) return;
  if (--depth == 0) lockFile.Close();
  processLock.unlock();
}

}  // namespace zx::platform
