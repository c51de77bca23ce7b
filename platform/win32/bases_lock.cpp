// The machine-wide lock on Windows: a named mutex in the global namespace.
// A mutex whose holder died is handed over as abandoned, and is then held.
//
// Whoever makes the mutex first gives it a security descriptor that lets
// every authenticated user of the machine wait on it and release it (the
// default one would let only its maker's kind of user open it: a mutex an
// administrator made would shut a standard user out).
#include "platform/bases_lock.h"

#include <sddl.h>

#include "platform/bases_lock_wait.h"

namespace zx::platform {
namespace {

constexpr const char* kMutexName = "Global\\ZexEDBases.Bases";
// The system and administrators: all access; authenticated users:
// SYNCHRONIZE and MUTEX_MODIFY_STATE, to wait and to release.
constexpr const char* kMutexSecurity = "D:(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)(A;;0x00100001;;;AU)";

HANDLE OpenOrMake() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kMutexSecurity, SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  HANDLE mutex = CreateMutexA(&attributes, FALSE, kMutexName);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (!mutex && error == ERROR_ACCESS_DENIED) return OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
  if (!mutex) SetLastError(error);
  return mutex;
}

}  // namespace

BasesLock::BasesLock() {
  HANDLE mutex = OpenOrMake();
  if (!mutex) {
    status_ = HRESULT_FROM_WIN32(GetLastError());
    return;
  }
  DWORD waited = WaitForSingleObject(mutex, kBasesLockNoticeMilliseconds);
  if (waited == WAIT_TIMEOUT) {
    TellBasesLockWait();
    waited = WaitForSingleObject(mutex, INFINITE);
  }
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
