// A failure around the dictionary engine: it travels as an exception that
// carries the status, up to the operation that began the work, which turns
// it into the status it returns.
#pragma once

#include <exception>

#include "platform/com.h"

namespace zx::objects {

class EngineFailure : public std::exception {
 public:
  explicit EngineFailure(HRESULT status) : status_(status) {}
  HRESULT Status() const { return status_; }
  const char* what() const noexcept override { return "dictionary engine failure"; }

 private:
  HRESULT status_;
};

}  // namespace zx::objects
