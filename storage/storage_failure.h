// Inside the storage work a failure travels as an exception carrying its
// status; the operation that began the work turns it back into the status it
// returns.
#pragma once

#include "platform/com_boundary.h"
#include "platform/failure.h"

namespace zx::storage {

class StorageFailure : public Failure {
 public:
  using Failure::Failure;
  const char* what() const noexcept override { return "storage failure"; }
};

[[noreturn]] inline void Fail(HRESULT status) { throw StorageFailure(status); }

// Throws the status of a failed call; a success goes on.
inline void Check(HRESULT status) {
  if (FAILED(status)) Fail(status);
}

// Runs the work and answers its status: S_OK when it ran through, the status
// a failure carried, E_OUTOFMEMORY when memory ran out and E_FAIL for any
// other failure inside.
template <class Work>
HRESULT RunStorageWork(Work&& work) noexcept {
  return Guard([&] {
    work();
    return S_OK;
  });
}

}  // namespace zx::storage
