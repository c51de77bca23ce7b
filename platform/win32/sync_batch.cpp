// Windows writes a folder's new entries in its own order (the file system's
// journal); there is nothing to hold back or to sync for them. The bytes of
// the files written in a batch are another matter: the journal keeps no
// file's data, and only a flush of each file puts them on the disk (flushing
// a whole volume needs an administrator). A flush of one small file right
// after writing it costs a commit of the journal each; the files are
// therefore flushed later, a group at a time, from a few threads side by
// side, so that one commit serves many of them. Each is opened again by its
// path for its flush: what the path names then is what the registry will
// name, and no handle of the writer's stays open once it has finished.
#include "platform/win32/sync_batch.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace zx::platform {
namespace {

// Files held before a group is flushed: enough for the flushes to share the
// journal's commits, few enough that the paths held cost little memory.
constexpr std::size_t kGroup = 256;
// Threads flushing a group side by side, this one among them, and the stack
// each helper reserves.
constexpr std::size_t kFlushers = 4;
constexpr SIZE_T kHelperStack = 64 * 1024;

// Plain data only, so that the thread leaves nothing to destroy at its end
// (after the module may have gone): the paths are made when a batch first
// holds a file and go when the outermost batch ends.
struct Held {
  int depth = 0;
  DWORD failure = ERROR_SUCCESS;  // the first failed flush since the last Flush
  std::vector<std::u16string>* written = nullptr;
};
thread_local Held held;

// The file at path flushed to the disk; a file that is gone took its bytes
// with it.
DWORD FlushOne(const std::u16string& path) {
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  DWORD status = FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && status == ERROR_SUCCESS) status = GetLastError();
  return status;
}

// The files of one flush and the next of them to take, shared by the threads
// flushing them.
struct Flushing {
  std::vector<std::u16string> paths;
  std::atomic<std::size_t> next{0};
  std::atomic<DWORD> first{ERROR_SUCCESS};

  void Work() {
    for (std::size_t at; (at = next.fetch_add(1)) < paths.size();) {
      const DWORD status = FlushOne(paths[at]);
      DWORD none = ERROR_SUCCESS;
      if (status != ERROR_SUCCESS) first.compare_exchange_strong(none, status);
    }
  }
  static DWORD WINAPI Helper(void* flushing) {
    static_cast<Flushing*>(flushing)->Work();
    return 0;
  }
};

// Every file held flushed, from up to kFlushers threads; the first failure's
// status, ERROR_SUCCESS when all were flushed. The list is emptied.
DWORD FlushWritten() {
  Flushing flushing;
  if (held.written) flushing.paths.swap(*held.written);
  // The helpers only open, flush and close: a small stack does.
  HANDLE helpers[kFlushers] = {};
  std::size_t started = 0;
  const std::size_t wanted = std::min(kFlushers, flushing.paths.size());
  for (; started + 1 < wanted; ++started) {
    helpers[started] = CreateThread(nullptr, kHelperStack, &Flushing::Helper, &flushing,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // Without more threads this one flushes the rest.
    if (!helpers[started]) break;
  }
  flushing.Work();
  if (started > 0) WaitForMultipleObjects(static_cast<DWORD>(started), helpers, TRUE, INFINITE);
  for (std::size_t at = 0; at < started; ++at) CloseHandle(helpers[at]);
  return flushing.first.load();
}

}  // namespace

bool files::InSyncBatch() { return held.depth > 0; }

bool files::HoldWritten(std::u16string path, DWORD* error) {
  DWORD status = ERROR_SUCCESS;
  if (held.depth == 0) {
    // The batch it was opened in has ended: flushed at once.
    status = FlushOne(path);
  } else {
    if (!held.written) held.written = new std::vector<std::u16string>();
    held.written->push_back(std::move(path));
    if (held.written->size() < kGroup) return true;
    status = FlushWritten();
  }
  if (status == ERROR_SUCCESS) return true;
  if (held.depth > 0 && held.failure == ERROR_SUCCESS) held.failure = status;
  *error = status;
  return false;
}

SyncBatch::SyncBatch() { ++held.depth; }

SyncBatch::~SyncBatch() {
  if (held.depth == 1) {
    Flush();
    delete held.written;
    held.written = nullptr;
  }
  --held.depth;
}

bool SyncBatch::Flush() {
  const DWORD status = FlushWritten();
  const DWORD failure = held.failure != ERROR_SUCCESS ? held.failure : status;
  held.failure = ERROR_SUCCESS;
  if (failure == ERROR_SUCCESS) return true;
  files::SetLastError(failure);
  return false;
}

}  // namespace zx::platform
