// The key handles of the Linux registry: what each one refers to, and the
// lists it keeps so that enumerating a key by index costs one query for the
// whole loop instead of one per index, and reading its values one query for
// all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com.h"
#include "platform/posix/registry_store.h"

namespace zx::platform::registry_store {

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
  // When the key was seen to hold too many values to keep in `values`; its
  // values are then read one by one, into `lastValue`.
  std::optional<Freshness> manyValues;
  StoredValue lastValue;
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
