#include "platform/platform_root.h"

#include "platform/com.h"
#include "platform/strings.h"

namespace zx::platform {

// The Windows build uses the machine's own registry and drives.
void SetRoot(const std::string&) {}
std::string Root() { return {}; }
std::string DefaultRoot() { return {}; }

std::string CurrentUserName() {
  wchar_t name[257];
  DWORD size = sizeof name / sizeof name[0];
  if (GetUserNameW(name, &size)) return FromUtf16(reinterpret_cast<const char16_t*>(name));
  return {};
}

bool RootIsSelectable() { return false; }

}  // namespace zx::platform
