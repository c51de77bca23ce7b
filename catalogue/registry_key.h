// The component's only access to the registry: an open key remembered with its
// path and root, typed reads and writes, enumeration, deletion with or without
// the subtree. No operation throws; each keeps the Win32 status of its last
// registry call in lastError.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"
#include "platform/registry.h"

namespace zx::catalogue {

class RegistryKey {
 public:
  explicit RegistryKey(platform::Registry& registry = platform::SystemRegistry()) : registry_(registry) {}
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { Close(); }

  bool Open(HKEY root, const std::string& path, REGSAM access);
  bool Create(HKEY root, const std::string& path, char* keyClass, DWORD options, REGSAM access,
              const SECURITY_ATTRIBUTES* security, DWORD* disposition = nullptr);
  bool Close();

  bool ValueExists(const char* name);
  DWORD ValueType(const char* name);
  DWORD ValueSize(const char* name);

  std::string ReadString(const char* name, const char* defaultText = nullptr);
  bool WriteString(const char* name, const std::string& text);
  std::int32_t ReadNumber(const char* name, std::int32_t defaultNumber);
  bool WriteNumber(const char* name, std::int32_t number);

  bool NextSubkey(DWORD& index, std::string& name);
  bool NextValue(DWORD& index, std::string& name, bool includeUnnamed);
  // As NextValue with the unnamed value, for every name the registry holds:
  // a name too long for NextValue's buffer is read through a larger one.
  bool NextValueAnyName(DWORD& index, std::string& name);

  bool DeleteSubKey(const std::string& name, bool recursive);
  bool DeleteKey(bool recursive);

  const std::string& Path() const { return keyPath; }
  HKEY Handle() const { return handle; }
  LONG LastError() const { return lastError; }
  platform::Registry& Registry() const { return registry_; }

 private:
  std::string keyPath;
  HKEY handle = nullptr;
  HKEY rootKey = nullptr;
  LONG lastError = ERROR_SUCCESS;
  platform::Registry& registry_;
};

// The first path, a backslash unless the first is empty or already ends in a
// backslash or a slash, then the second.
std::string JoinPath(const std::string& first, const std::string& second);

// Copies the key at sourcePath under sourceRoot, with every value and subkey
// below it, to destinationPath (sourcePath when null) under destinationRoot;
// either root may be an open key. Values the destination already had keep
// their data. Answers the number of values written; *failure, when given and
// still ERROR_SUCCESS, receives the first registry failure met on the way, so
// that a caller can tell a whole copy from a partial one.
// With except, the value except->value of the key except->key (a path below
// the copied key, "" for the key itself, compared without regard to case)
// is left out: a commit mark that the caller writes once the copy is whole.
struct CopyException {
  std::string key;
  const char* value = nullptr;
};
int CopyKeyTree(const std::string& sourcePath, HKEY sourceRoot, const std::string* destinationPath,
                HKEY destinationRoot, platform::Registry& registry = platform::SystemRegistry(),
                LONG* failure = nullptr, const CopyException* except = nullptr);

// Copies the values of one open key to another, the unnamed one included,
// whatever the length of their names, with their types; with keepExisting,
// values the destination has stay; a value named `except` (when given) is
// left out. Answers the number written and notes the first failure as
// CopyKeyTree.
int CopyKeyValues(RegistryKey& source, RegistryKey& destination, bool keepExisting, LONG* failure = nullptr,
                  const char* except = nullptr);

}  // namespace zx::catalogue
