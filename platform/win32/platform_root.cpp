#include "platform/platform_root.h"

#include "platform/com.h"

namespace zx::platform {

// The Windows build uses the machine's own registry and drives.
void SetRoot(const std::string&) {}
std::string Root() { return {}; }
std::string DefaultRoot() { return {}; }

std::string CurrentUserName() {
  char name[257];
  DWORD size = sizeof name;
  if (GetUserNameA(name, &size)) return name;
  return {};
}

bool RootIsSelectable() { return false; }

}  // namespace zx::platform
