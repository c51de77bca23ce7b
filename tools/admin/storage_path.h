// The path of a compound file named on the command line, in the form the
// structured-storage functions take: Windows paths as they are, a POSIX
// path through drive Z:.
#pragma once

#include <string>

namespace zx::tool {

std::u16string StoragePath(const std::string& path);

}  // namespace zx::tool
