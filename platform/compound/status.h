// Failures inside the engine travel as StorageError carrying the status; each
// interface member turns them back into its returned status.
#pragma once

#include <new>

#include "platform/com.h"

namespace zx::compound {

struct StorageError {
  HRESULT status;
};

[[noreturn]] inline void Fail(HRESULT status) { throw StorageError{status}; }

// The file's structure is not what the format allows.
[[noreturn]] inline void Corrupt() { Fail(STG_E_DOCFILECORRUPT); }

// Runs body, answering its status or the status of the failure it raised.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const StorageError& error) {
    return error.status;
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace zx::compound
