// The registry of one root on Linux: an SQLite database file holding the
// keys (with their names folded for matching and ordering) and their values.
// Key ids are never reused, so a handle to a deleted key is recognised even
// after a key of the same name is made again. Writes are immediate
// transactions in write-ahead-log mode with full sync: durable, and seen by
// the next call of any other process using the same file.
//
// Reads are answered from caches while nothing was committed since they were
// filled: an epoch that moves on whenever another connection commits, and a
// version per key that moves on whenever this process changes that key.
//
// A store this user may not write (the machine's, opened by another user) is
// read only: every write answers ERROR_ACCESS_DENIED, and what its writers
// commit is still seen at the next call.
//
// A store whose file is missing reads as an empty one, and its file is made
// at the first write. A file that is not a whole store (not a database,
// cut short, damaged) answers ERROR_REGISTRY_CORRUPT, one that cannot be
// reached or read ERROR_REGISTRY_IO_FAILED, as the platform answers for a
// damaged hive; a full disk answers ERROR_DISK_FULL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com.h"
#include "platform/posix/registry_store_changes.h"
#include "platform/posix/registry_store_files.h"
#include "platform/posix/registry_store_sqlite.h"

namespace zx::platform::registry_store {

using KeyId = std::int64_t;

struct StoredValue {
  std::string fold;  // the name folded, as it is found and ordered
  std::string name;  // as first spelt
  DWORD type = REG_NONE;
  std::string data;
};

// When a cached answer about a key was right: the store's epoch for other
// connections and this process's version of the key.
struct Freshness {
  std::uint64_t epoch = 0;
  std::uint64_t localVersion = 0;
  bool operator==(const Freshness&) const = default;
};

// The first values of a key, read along with finding it.
struct FirstValuesRead {
  std::size_t limit = 0;  // none are read when 0
  bool read = false;
  bool complete = false;
  std::vector<StoredValue> values;
};

class RegistryStore {
 public:
  static constexpr KeyId kRootKey = 1;

  // Opens the database file; a missing one reads as empty until written.
  static LONG Open(const std::string& path, std::unique_ptr<RegistryStore>* store);

  // Whether this user may only read the store.
  bool ReadOnly() const { return readOnly_; }

  // Begins every call: moves the epoch on when another connection has
  // committed since the last call.
  LONG Refresh();
  // Changes whenever another connection commits or this process changes the
  // key's subkeys or values or deletes it: an answer about the key cached at
  // one freshness is right while the freshness stays.
  Freshness FreshnessOf(KeyId key) const;

  LONG KeyExists(KeyId key, bool* exists);
  // ERROR_FILE_NOT_FOUND when a part is missing. Looked up names are cached;
  // when some had to be asked of the database, the found key's first values
  // are read in the same transaction if `first` asks for them.
  LONG FindKey(KeyId from, const std::vector<std::string>& parts, KeyId* found, FirstValuesRead* first = nullptr);
  // Makes the missing levels below `from`; *created tells whether the last
  // one was made now. ERROR_KEY_DELETED when `from` is gone. In a read-only
  // store only an existing key is found, and a missing one is
  // ERROR_ACCESS_DENIED. A level past platform::kMaxKeyDepth below the root
  // is ERROR_INVALID_PARAMETER, and nothing is made.
  LONG CreateKey(KeyId from, const std::vector<std::string>& parts, KeyId* key, bool* created);
  // Deletes the key the parts name below `from` (from itself when none):
  // ERROR_ACCESS_DENIED when it has subkeys, is the root or the store is
  // read-only; ERROR_FILE_NOT_FOUND for a missing one in any store.
  LONG DeleteKey(KeyId from, const std::vector<std::string>& parts);
  // Deletes the key the parts name with every key and value below it, in one
  // transaction: all of it goes, or nothing. ERROR_ACCESS_DENIED for the
  // root or a read-only store; ERROR_FILE_NOT_FOUND for a missing key.
  LONG DeleteTree(KeyId from, const std::vector<std::string>& parts);

  // Subkey names and values in the registry's order.
  LONG Subkeys(KeyId key, std::vector<std::string>* names);
  // The first `limit` subkey names and whether that is all of them.
  LONG FirstSubkeys(KeyId key, std::size_t limit, std::vector<std::string>* names, bool* complete);
  LONG Values(KeyId key, std::vector<StoredValue>* values);

  // The first `limit` values in order and whether that is all of them, with
  // whether the key exists, in one statement.
  LONG FirstValues(KeyId key, std::size_t limit, std::vector<StoredValue>* values, bool* complete, bool* exists);

  LONG GetValue(KeyId key, std::string_view name, StoredValue* value, bool* found);
  // Keeps the name as first spelt when the value exists. ERROR_KEY_DELETED
  // when the key is gone.
  LONG SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
  LONG DeleteValue(KeyId key, std::string_view name);

 private:
  struct CachedChild {
    Freshness freshness;  // of the parent
    bool found = false;
    KeyId child = 0;
  };
  // What a write needs to tell afterwards whether its commit was the only one.
  struct WriteMark {
    bool known = false;
    WalHeader before;
  };

  RegistryStore() = default;
  LONG Initialise(const std::string& path);
  // Opens the store's file as it is now: to write, to read, or as missing.
  LONG OpenFile();
  // Makes the missing store's file and opens it.
  LONG MakeFile();
  LONG InitialiseWriter();
  LONG InitialiseReader();
  // Opens the database to be read as it is, when the log beside it holds
  // nothing yet this user cannot share it with writers.
  LONG OpenAsItIs();
  // A store that nobody has made yet reads as an empty one until it appears;
  // one this user may not read is refused.
  LONG OpenFailed(int code);
  LONG OpenEmpty();
  // Whether a database read as it is may have changed since.
  bool ChangedUnderneath() const;
  LONG Reopen();
  LONG FindChild(KeyId parent, std::string_view fold, KeyId* child, bool* found);
  // DeleteKey, or with wholeTree DeleteTree.
  LONG DeleteKeys(KeyId from, const std::vector<std::string>& parts, bool wholeTree);
  // The levels between the root key and key.
  LONG Depth(KeyId key, std::size_t* depth);
  void Touch(KeyId key);
  void NewEpoch();
  int BeginWrite(WriteTransaction& transaction, WriteMark* mark);
  // BeginWrite, then the key must still exist (ERROR_KEY_DELETED otherwise).
  LONG BeginWriteOn(KeyId key, WriteTransaction& transaction, WriteMark* mark);
  int EndWrite(WriteTransaction& transaction, const WriteMark& mark, bool changed);

  std::string path_;
  Connection db_;
  bool readOnly_ = false;
  bool asItIs_ = false;  // opened immutable, or empty in memory: no writer had begun a log
  bool missing_ = false;  // empty in memory: the file is made at the first write
  bool reopen_ = false;  // the connection must be opened afresh
  FileSignature opened_;  // of the database file read as it is
  ChangeWatch watch_;
  WalHeader header_;  // as read when the epoch was last confirmed
  std::uint64_t dataVersion_ = 0;  // used when the watch is not available
  std::uint64_t epoch_ = 1;
  std::uint64_t changes_ = 0;
  std::unordered_map<KeyId, std::uint64_t> localVersions_;
  // Keyed by the parent's id (8 bytes) and the folded name.
  std::unordered_map<std::string, CachedChild> children_;
};

}  // namespace zx::platform::registry_store
