#include "platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/owned_handles.h"

namespace zx::platform {
namespace {

bool Sync(const std::string& path, int flags) {
  Descriptor fd(open(path.c_str(), flags | O_CLOEXEC));
  if (!fd.IsOpen()) return false;
  const bool synced = fsync(fd.Get()) == 0;
  return fd.Close() && synced;
}

}  // namespace

bool ReplaceWithFile(const std::string& fromPath, const std::string& toPath) {
  // Renaming first could leave toPath naming unwritten data after a crash.
  if (!Sync(fromPath, O_RDONLY)) return false;
  if (std::rename(fromPath.c_str(), toPath.c_str()) != 0) return false;
  const std::size_t slash = toPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : toPath.substr(0, slash));
  // Makes the rename itself durable; false here means toPath has already been replaced.
  return Sync(folder, O_RDONLY | O_DIRECTORY);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace zx::platform
