// A failure that travels as an exception carrying the status its operation
// ends with. Work below an interface member (storage, archives, the
// dictionary engine) throws it; the member's boundary (platform/com_boundary.h)
// turns it back into that status.
#pragma once

#include <exception>

#include "platform/com.h"

namespace zx {

class Failure : public std::exception {
 public:
  // A success status would let a failure pass for success: it becomes E_FAIL.
  explicit Failure(HRESULT status) noexcept : status_(FAILED(status) ? status : E_FAIL) {}
  HRESULT Status() const noexcept { return status_; }
  const char* what() const noexcept override { return "operation failed"; }

 private:
  HRESULT status_;
};

}  // namespace zx
