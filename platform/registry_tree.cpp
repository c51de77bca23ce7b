// Deleting a key with its subtree through the plain registry calls.
#include <string>
#include <vector>

#include "platform/registry.h"

namespace zx::platform {
namespace {

// Any key name the registry holds, in the code page's bytes, and a terminator.
constexpr DWORD kKeyNameBuffer = 1024;

}  // namespace

LONG Registry::DeleteTree(HKEY key, const char* subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  KeyHandle opened(*this);
  LONG status = OpenKey(key, subKey, 0, KEY_ALL_ACCESS, opened.Put());
  if (status != ERROR_SUCCESS) return status;
  // The first subkey again and again, each with its own tree, until none is
  // left; a subkey that cannot be deleted ends the walk with its status.
  for (;;) {
    char name[kKeyNameBuffer];
    DWORD length = kKeyNameBuffer;
    status = EnumKey(opened.Get(), 0, name, &length);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return status;
    status = DeleteTree(opened.Get(), name);
    if (status != ERROR_SUCCESS) return status;
  }
  opened.Close();
  return DeleteKey(key, subKey);
}

}  // namespace zx::platform
