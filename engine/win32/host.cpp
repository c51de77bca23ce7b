// The engine's host on Windows: the platform itself.
#include "engine/host.h"

#include <string>

#include "platform/com.h"
#include "platform/strings.h"

namespace zx::engine::host {
namespace {

// Set by DllMain at process attach. While it is null, GetModuleFileNameW would name the process's
// executable instead of this module.
HINSTANCE moduleInstance = nullptr;

}  // namespace

platform::Registry* Registry() { return &platform::SystemRegistry(); }

std::filesystem::path NativePath(const std::string& windowsPath) {
  // MultiByteToWideChar treats a zero length as an error, so an empty path is answered here.
  if (windowsPath.empty()) return {};
  const int size = static_cast<int>(windowsPath.size());
  // The first call only measures. The explicit size leaves the terminator out of the count, and a
  // failed conversion ends in an empty path.
  const int needed = MultiByteToWideChar(CP_ACP, 0, windowsPath.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, windowsPath.data(), size, wide.data(), needed);
  return std::filesystem::path(wide);
}

// As the registry layer takes names: UTF-8.
std::string ModulePath() {
  wchar_t path[MAX_PATH + 1] = {};
  // On failure the length is 0 and the path comes out empty, which DllRegisterServer refuses.
  const DWORD length = GetModuleFileNameW(moduleInstance, path, MAX_PATH);
  return platform::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path), length));
}

std::string JournalPath() {
  char value[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableA("ZXENGINE_JOURNAL", value, MAX_PATH);
  // When the value does not fit, the call returns the size it needs, which is above MAX_PATH; an
  // unset variable gives 0. Both yield an empty path.
  return length > 0 && length <= MAX_PATH ? std::string(value, length) : std::string();
}

}  // namespace zx::engine::host

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zx::engine::host::moduleInstance = instance;
    // DllMain does nothing on thread attach or detach, so those notifications are switched off.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
