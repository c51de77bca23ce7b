/*
 * Puts a finished file in the place of another: the new contents are flushed to disk before the
 * rename, so the target name does not pass to data still waiting in the cache.
 */
#include "platform/file_replace.h"

#include <io.h>

#include <cstdio>

#include "platform/com.h"

namespace zx::platform {

bool ReplaceWithFile(const std::string& fromPath, const std::string& toPath) {
  // Nothing is shared, so this fails while fromPath is still open elsewhere: the writer must close
  // it first.
  HANDLE file = CreateFileA(fromPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  if (!flushed) return false;
  return MoveFileExA(fromPath.c_str(), toPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace zx::platform
