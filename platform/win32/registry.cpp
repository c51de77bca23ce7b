// The Windows build's registry: the platform's own ANSI calls.
#include "platform/registry.h"

namespace zx::platform {
namespace {

// Hands each call to the registry function and returns its code unchanged. These are Win32 error
// numbers, not HRESULTs: ERROR_FILE_NOT_FOUND is 2, which SUCCEEDED would take for success, so
// compare with ERROR_SUCCESS.
class Win32Registry final : public Registry {
 public:
  LONG OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) override {
    return RegOpenKeyExA(root, subKey, options, sam, result);
  }
  LONG CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM sam,
                 const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) override {
    // The platform declares this parameter without const, hence the cast.
    return RegCreateKeyExA(root, subKey, reserved, keyClass, options, sam,
                           const_cast<SECURITY_ATTRIBUTES*>(security), result, disposition);
  }
  LONG CloseKey(HKEY key) override { return RegCloseKey(key); }
  // *size counts bytes: the room in data on entry, the size of the value on return. A null data
  // asks for the size alone. Stored strings may lack their closing null.
  LONG QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) override {
    return RegQueryValueExA(key, name, reserved, type, data, size);
  }
  LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override {
    return RegSetValueExA(key, name, reserved, type, data, size);
  }
  // *nameLength is the buffer size with the closing null on entry and the length without it on
  // return, so it must be set again before each call of a loop.
  LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) override {
    return RegEnumKeyExA(key, index, name, nameLength, nullptr, nullptr, nullptr, nullptr);
  }
  LONG EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type, BYTE* data,
                 DWORD* size) override {
    return RegEnumValueA(key, index, name, nameLength, reserved, type, data, size);
  }
  // The platform refuses to delete a key that still has subkeys; those have to go first.
  LONG DeleteKey(HKEY key, const char* subKey) override { return RegDeleteKeyA(key, subKey); }
  LONG DeleteValue(HKEY key, const char* name) override { return RegDeleteValueA(key, name); }
};

}  // namespace

Registry& SystemRegistry() {
  // Never destroyed: objects torn down at exit may still close their keys.
  static Win32Registry* registry = new Win32Registry();
  return *registry;
}

// No file is named for a key on this build, so the answer is empty for every key.
std::string RegistryFileOf(HKEY) { return std::string(); }

}  // namespace zx::platform
