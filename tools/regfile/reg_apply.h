// Carrying out the operations of a parsed registry file on a registry.
#pragma once

#include <vector>

#include "platform/registry.h"
#include "tools/regfile/reg_error.h"
#include "tools/regfile/reg_operations.h"

namespace zx::regfile {

// Applies the operations in order. Deleting a key or value that is not
// there is no error. Stops at the first registry call that fails and reports
// it with the line of its operation; what was applied before it stays.
bool ApplyOperations(platform::Registry& registry, const std::vector<RegOperation>& operations, RegError* error);

}  // namespace zx::regfile
