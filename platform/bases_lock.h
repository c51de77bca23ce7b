// The machine-wide lock taken by every operation that changes registered
// bases (adding, removing, renaming, moving a base, adding and removing its
// directions, changing a general dictionary), for the length of the call, so
// that two administration tools never work on the same base at once.
//
// Windows: the named mutex "Global\ZexEDBases.Bases". Linux: an exclusive
// flock on the file "bases.lock" in the platform root. Both are released by
// the operating system when their holder dies, so a killed process never
// leaves the lock behind.
//
// A thread that holds the lock may take it again (an operation that calls
// another one); other threads and processes wait. Every local user of the
// machine can take it: on Windows the mutex's security descriptor lets
// every user wait on it and release it, whoever made it first.
//
// A wait that lasts about a second calls the wait notice, once, then goes
// on waiting: a tool tells its user why nothing happens.
#pragma once

#include "platform/com.h"

namespace zx::platform {

// Called on the waiting thread, at most once per wait; it must not throw.
using BasesLockWaitNotice = void (*)();
// Sets the notice for the whole process (null: none).
void SetBasesLockWaitNotice(BasesLockWaitNotice notice);

class BasesLock {
 public:
  // Waits until the lock is held, or until taking it has failed. Throws
  // nothing: an exhausted resource is its status, with nothing held.
  BasesLock();
  ~BasesLock();
  BasesLock(const BasesLock&) = delete;
  BasesLock& operator=(const BasesLock&) = delete;

  // S_OK while the lock is held; otherwise why it could not be taken.
  HRESULT Status() const { return status_; }

 private:
  HRESULT status_ = E_FAIL;
  void* handle_ = nullptr;  // Windows: the mutex
};

}  // namespace zx::platform
