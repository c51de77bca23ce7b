#include "platform/file_replace.h"

#include <io.h>

#include <cstdio>

#include "platform/com.h"
#include "platform/strings.h"

namespace zx::platform {

bool ReplaceWithFile(const std::string& fromPath, const std::string& toPath) {
  std::u16string from;
  std::u16string to;
  if (!ToUtf16Exact(fromPath, &from) || !ToUtf16Exact(toPath, &to)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  const auto* fromWide = reinterpret_cast<const wchar_t*>(from.c_str());
  HANDLE file = CreateFileW(fromWide, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  if (!flushed) return false;
  return MoveFileExW(fromWide, reinterpret_cast<const wchar_t*>(to.c_str()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace zx::platform
