/*
 * Creates and opens compound files by Windows path. Each function refuses a null out pointer,
 * clears it, refuses an empty path, and then gives the engine the native path to work on and the
 * original path in UTF-16 as the root's name.
 */
#include "platform/compound_files.h"

#include "platform/compound/compound.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace zx::platform {

// The root's Stat names the file as the caller spelled it.
HRESULT CreateCompoundFile(const std::string& path, DWORD mode, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (path.empty()) return STG_E_INVALIDNAME;
  return compound::CreateDocfile(NativePath(path), mode, out, unicode::Utf8ToUtf16(path));
}

HRESULT CreateWholeCompoundFile(const std::string& path, DWORD mode, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (path.empty()) return STG_E_INVALIDNAME;
  // The commit setting is what differs from CreateCompoundFile; the 3 is spelled out because that
  // parameter comes before it.
  return compound::CreateDocfile(NativePath(path), mode, out, unicode::Utf8ToUtf16(path), 3,
                                 compound::CommitPoints::kWhenAsked);
}

HRESULT OpenCompoundFile(const std::string& path, DWORD mode, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (path.empty()) return STG_E_INVALIDNAME;
  return compound::OpenStorage(NativePath(path), mode, out, unicode::Utf8ToUtf16(path));
}

}  // namespace zx::platform
