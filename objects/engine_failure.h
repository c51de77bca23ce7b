// A failure around the dictionary engine: it travels as an exception that
// carries the status, up to the operation that began the work, which turns
// it into the status it returns.
#pragma once

#include "platform/com_boundary.h"
#include "platform/failure.h"

namespace zx::objects {

class EngineFailure : public Failure {
 public:
  using Failure::Failure;
  const char* what() const noexcept override { return "dictionary engine failure"; }
};

// The status of the engine work whose exception is being handled: the
// engine missing or refusing the file is E_FAIL for the client (the engine's
// own status stays inside); anything else answers as the boundary maps it,
// so that running out of memory or a name the engine's code page cannot
// hold is told as what it is. Only inside a handler.
inline HRESULT StatusOfEngineWork() noexcept {
  try {
    throw;
  } catch (const EngineFailure&) {
    return E_FAIL;
  } catch (...) {
    return StatusOfCurrentException();
  }
}

}  // namespace zx::objects
