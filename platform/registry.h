// Registry calls shaped after the ANSI functions RegOpenKeyExA,
// RegCreateKeyExA, RegCloseKey, RegQueryValueExA, RegSetValueExA,
// RegEnumKeyExA, RegEnumValueA and RegDeleteKeyA (RegDeleteKeyExA for a key
// in a named view; plus RegDeleteValueA for the registry-file tool). Every
// call returns the Win32 status the real function returns in the same case.
//
// Windows: the real calls. Linux: our registry store (platform/posix).
// Tests wrap the default in a fault-injecting registry.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform {

// The platform's registry holds a key at most 512 levels below its root key;
// the Linux store refuses a deeper one with ERROR_INVALID_PARAMETER, the
// status it gives for other names beyond its limits. Wine sets no limit
// (measured: 5,000 levels made one at a time, and 40 in one call, all
// accepted), so the status is our choice.
constexpr unsigned kMaxKeyDepth = 512;

class Registry {
 public:
  virtual ~Registry() = default;

  virtual LONG OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) = 0;
  virtual LONG CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM sam,
                         const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) = 0;
  virtual LONG CloseKey(HKEY key) = 0;
  virtual LONG QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) = 0;
  virtual LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) = 0;
  // RegEnumKeyExA without the class and time arguments, which the component
  // never asks for.
  virtual LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) = 0;
  virtual LONG EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                         BYTE* data, DWORD* size) = 0;
  virtual LONG DeleteKey(HKEY key, const char* subKey) = 0;
  virtual LONG DeleteValue(HKEY key, const char* name) = 0;
  // Deletes the key with everything below it (RegDeleteTreeA with a subkey).
  // Answers the first failure met; what could not be deleted stays. This
  // form walks the tree through the calls above, deepest keys first; the
  // Linux store deletes a whole tree in one transaction, so that a process
  // killed meanwhile leaves all of it or none.
  virtual LONG DeleteTree(HKEY key, const char* subKey);
};

// A key opened through a Registry, closed through it when the owner goes.
//   KeyHandle key(registry);
//   if (registry.OpenKey(root, path, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) ...
class KeyHandle {
 public:
  explicit KeyHandle(Registry& registry) : registry_(registry) {}
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() { Close(); }

  HKEY Get() const { return key_; }
  // Where an opening call puts the key; a key held before is closed first.
  HKEY* Put() {
    Close();
    return &key_;
  }
  void Close() {
    if (key_) registry_.CloseKey(key_);
    key_ = nullptr;
  }

 private:
  Registry& registry_;
  HKEY key_ = nullptr;
};

// The two views of HKEY_LOCAL_MACHINE\Software on 64-bit Windows: the 32-bit
// programs' (Software\Wow6432Node as 64-bit programs see it) and the 64-bit
// ones'. The catalogue's keys are in the 32-bit view in both Windows builds.
// The Linux store has one view, which both names reach.
enum class RegistryView { k32Bit, k64Bit, kCatalogue = k32Bit };

// The build's own registry: the real one on Windows, with
// HKEY_LOCAL_MACHINE in the catalogue's view, the store under the platform
// root on Linux. Lives as long as the process.
Registry& SystemRegistry();
// The same with HKEY_LOCAL_MACHINE in the view given.
Registry& SystemRegistry(RegistryView view);

// Where the build's registry keeps a root's keys, for messages: on Linux the
// store's database file; empty on Windows, whose hives are the system's.
std::string RegistryFileOf(HKEY root);

}  // namespace zx::platform
