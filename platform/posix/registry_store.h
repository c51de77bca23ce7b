// The registry of one root on Linux: an SQLite database file holding the
// keys (with their names folded for matching and ordering) and their values.
// Key ids are never reused, so a handle to a deleted key is recognised even
// after a key of the same name is made again. Writes are immediate
// transactions in write-ahead-log mode with full sync: durable, and seen by
// the next call of any other process using the same file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com.h"
#include "platform/posix/registry_store_sqlite.h"

namespace zx::platform::registry_store {

using KeyId = std::int64_t;

struct StoredValue {
  std::string name;  // as first spelt
  DWORD type = REG_NONE;
  std::string data;
};

class RegistryStore {
 public:
  static constexpr KeyId kRootKey = 1;

  // Opens the database file, creating it and its folders when missing.
  static LONG Open(const std::string& path, std::unique_ptr<RegistryStore>* store);

  // Changes whenever another connection (another process) commits.
  LONG DataVersion(std::uint64_t* version);
  // Changes whenever this process changes the key's subkeys or values or
  // deletes it; together with DataVersion it tells when a cached list of the
  // key is still right.
  std::uint64_t LocalVersion(KeyId key) const;

  LONG KeyExists(KeyId key, bool* exists);
  // ERROR_FILE_NOT_FOUND when a part is missing.
  LONG FindKey(KeyId from, const std::vector<std::string>& parts, KeyId* found);
  // Makes the missing levels below `from`; *created tells whether the last
  // one was made now. ERROR_KEY_DELETED when `from` is gone.
  LONG CreateKey(KeyId from, const std::vector<std::string>& parts, KeyId* key, bool* created);
  // Deletes the key the parts name below `from` (from itself when none):
  // ERROR_ACCESS_DENIED when it has subkeys or is the root.
  LONG DeleteKey(KeyId from, const std::vector<std::string>& parts);

  // Subkey names and values in the registry's order.
  LONG Subkeys(KeyId key, std::vector<std::string>* names);
  LONG SubkeyAt(KeyId key, std::uint32_t index, std::string* name, bool* found);
  LONG Values(KeyId key, std::vector<StoredValue>* values);
  LONG ValueAt(KeyId key, std::uint32_t index, StoredValue* value, bool* found);

  LONG GetValue(KeyId key, std::string_view name, StoredValue* value, bool* found);
  // Keeps the name as first spelt when the value exists. ERROR_KEY_DELETED
  // when the key is gone.
  LONG SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
  LONG DeleteValue(KeyId key, std::string_view name);

 private:
  RegistryStore() = default;
  LONG Initialise(const std::string& path);
  LONG FindChild(KeyId parent, const std::string& name, KeyId* child, bool* found);
  void Touch(KeyId key);

  Connection db_;
  std::uint64_t changes_ = 0;
  std::unordered_map<KeyId, std::uint64_t> localVersions_;
};

}  // namespace zx::platform::registry_store
