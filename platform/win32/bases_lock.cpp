// The machine-wide lock on Windows: a named mutex in the global namespace.
// A mutex whose holder died is handed over as abandoned, and is then held.
#include "platform/bases_lock.h"

namespace zx::platform {
namespace {

constexpr const char* kMutexName = "Global\\ZexEDBases.Bases";

}  // namespace

BasesLock::BasesLock() {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
  if (!mutex && GetLastError() == ERROR_ACCESS_DENIED) mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
  if (!mutex) {
    status_ = HRESULT_FROM_WIN32(GetLastError());
    return;
  }
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    status_ = waited == WAIT_FAILED ? HRESULT_FROM_WIN32(GetLastError()) : E_FAIL;
    CloseHandle(mutex);
    return;
  }
  handle_ = mutex;
  status_ = S_OK;
}

BasesLock::~BasesLock() {
  if (!handle_) return;
  ReleaseMutex(static_cast<HANDLE>(handle_));
  CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace zx::platform
