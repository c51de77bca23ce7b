/*
 * Joins an operation's root name and path with backslashes for display; an empty path gives the
 * root name alone.
 */
#include "tools/regfile/reg_operations.h"

#include "platform/strings.h"
#include "tools/regfile/reg_roots.h"

namespace zx::regfile {

std::string KeyDisplayName(const RegOperation& operation) {
  std::string name = platform::FromUtf16(RootName(operation.root));
  for (const std::string& part : operation.path) name += "\\" + part;
  return name;
}

}  // namespace zx::regfile
