// What the Linux loader of in-process servers hands a module it loads: the
// host's registry, its mapping of Windows paths to the file system and its
// platform root. A
// module has no platform of its own there (a copy linked into it would keep
// a registry and a root of its own), so it asks the host's.
//
// The loader calls the module's exported kModuleAttachName, when it has one,
// once after loading it and before any other entry point.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace zx::platform {

struct ModuleHost {
  std::uint32_t size;  // sizeof(ModuleHost) of the host, for later growth
  Registry* registry;
  std::string (*nativePath)(const std::string& windowsPath);
  // The host's platform root, for a module that keeps a platform of its own.
  std::string (*root)();
};

using ModuleAttachFunction = void (*)(const ModuleHost* host);
inline constexpr const char* kModuleAttachName = "ZxModuleAttach";

}  // namespace zx::platform
