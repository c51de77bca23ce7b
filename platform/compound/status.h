// Failures inside the engine travel as StorageError carrying the status; the
// boundary of each interface member and entry point (platform/com_boundary.h)
// turns them back into its returned status.
#pragma once

#include "platform/com.h"
#include "platform/com_boundary.h"
#include "platform/failure.h"

namespace zx::compound {

class StorageError : public Failure {
 public:
  using Failure::Failure;
  const char* what() const noexcept override { return "compound file failure"; }
};

[[noreturn]] inline void Fail(HRESULT status) { throw StorageError(status); }

// The file's structure is not what the format allows.
[[noreturn]] inline void Corrupt() { Fail(STG_E_DOCFILECORRUPT); }

}  // namespace zx::compound
