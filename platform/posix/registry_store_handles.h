// The key handles of the Linux registry: what each one refers to, and the
// lists it keeps so that enumerating a key by index costs one query for the
// whole loop instead of one per index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com.h"
#include "platform/posix/registry_store.h"

namespace zx::platform::registry_store {

// When a cached answer about a key was right: the database's version for
// other processes and this process's version of the key.
struct Freshness {
  std::uint64_t dataVersion = 0;
  std::uint64_t localVersion = 0;
  bool operator==(const Freshness&) const = default;
};

template <class Item>
struct CachedList {
  std::optional<Freshness> freshness;  // empty: nothing cached
  std::vector<Item> items;
};

struct OpenKey {
  RegistryStore* store = nullptr;  // the store set owns it and drops handles with it
  KeyId key = RegistryStore::kRootKey;
  REGSAM access = 0;
  bool deleted = false;
  std::optional<Freshness> knownAlive;
  CachedList<std::string> subkeys;
  CachedList<StoredValue> values;
};

// Handles are numbers that are never handed out twice in a process, so a
// closed or stale handle is always recognised.
class HandleTable {
 public:
  HKEY Add(OpenKey entry);
  OpenKey* Find(HKEY handle);  // null for an unknown handle
  bool Remove(HKEY handle);
  void Clear() { entries_.clear(); }

 private:
  std::uint64_t issued_ = 0;
  std::unordered_map<std::uintptr_t, OpenKey> entries_;
};

}  // namespace zx::platform::registry_store
