// A failure around the dictionary engine: it travels as an exception that
// carries the status, up to the operation that began the work, which turns
// it into the status it returns.
#pragma once

#include "platform/failure.h"

namespace zx::objects {

class EngineFailure : public Failure {
 public:
  using Failure::Failure;
  const char* what() const noexcept override { return "dictionary engine failure"; }
};

}  // namespace zx::objects
