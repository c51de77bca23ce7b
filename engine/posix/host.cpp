// The engine's host on Linux: what the loader hands it (platform/module_host.h).
#include "engine/host.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/module_host.h"

namespace zx::engine::host {
namespace {

platform::ModuleHost attached = {0, nullptr, nullptr};

}  // namespace

platform::Registry* Registry() { return attached.registry; }

std::filesystem::path NativePath(const std::string& windowsPath) {
  if (attached.nativePath) return attached.nativePath(windowsPath);
  // Without a host only drive Z: (the root of the file system) is known.
  std::string path = windowsPath;
  if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ModulePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  const std::string native = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  // Drive Z: is the root of the file system.
  std::string path = "Z:";
  for (char c : native) path += (c == '/') ? '\\' : c;
  return path;
}

std::string JournalPath() {
  const char* value = std::getenv("ZXENGINE_JOURNAL");
  return value ? value : "";
}

}  // namespace zx::engine::host

extern "C" __attribute__((visibility("default"))) void ZxModuleAttach(const zx::platform::ModuleHost* host) {
  if (host && host->size >= sizeof(zx::platform::ModuleHost)) zx::engine::host::attached = *host;
}
