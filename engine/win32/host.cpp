// The engine's host on Windows: the platform itself.
#include "engine/host.h"

#include "platform/com.h"

namespace zx::engine::host {
namespace {

// Set by DllMain when the module is loaded. With a null handle GetModuleFileNameA would name the
// program's file instead of this module's.
HINSTANCE moduleInstance = nullptr;

}  // namespace

platform::Registry* Registry() { return &platform::SystemRegistry(); }

std::string NativePath(const std::string& windowsPath) { return windowsPath; }

std::string ModulePath() {
  char path[MAX_PATH + 1] = {};
  // Zero on failure gives an empty path, which DllRegisterServer refuses.
  const DWORD length = GetModuleFileNameA(moduleInstance, path, MAX_PATH);
  return std::string(path, length);
}

std::string JournalPath() {
  char value[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableA("ZXENGINE_JOURNAL", value, MAX_PATH);
  // Zero means unset or empty; a length above MAX_PATH is the size a longer value would need, and
  // that value is ignored.
  return length > 0 && length <= MAX_PATH ? std::string(value, length) : std::string();
}

}  // namespace zx::engine::host

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zx::engine::host::moduleInstance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
