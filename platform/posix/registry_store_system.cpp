// The Linux build's registry: the registry calls over one store per root
// (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER of the POSIX user,
// HKEY_LOCAL_MACHINE) below the platform root, with our own key handles.
// One lock makes it safe to use from several threads.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/com_boundary.h"
#include "platform/platform_root.h"
#include "platform/posix/registry_store.h"
#include "platform/posix/registry_store_data.h"
#include "platform/posix/registry_store_handles.h"
#include "platform/posix/registry_store_names.h"
#include "platform/registry.h"

namespace zx::platform {
namespace {

using registry_store::CachedList;
using registry_store::Freshness;
using registry_store::HandleTable;
using registry_store::KeyId;
using registry_store::RegistryStore;
using registry_store::StoredValue;
using KeyEntry = registry_store::OpenKey;

constexpr std::size_t kRootCount = 3;  // HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
// A key with at most this many values or subkeys has them all read by its
// first query.
constexpr std::size_t kListReadWhole = 64;

// The index of a predefined key this registry keeps, or -1.
int RootIndex(HKEY key) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  if (value >= 0x80000000u && value < 0x80000000u + kRootCount) return static_cast<int>(value - 0x80000000u);
  return -1;
}

std::string StorePath(int rootIndex) {
  const std::string folder = Root() + "/registry/";
  switch (rootIndex) {
    case 0:
      return folder + "HKEY_CLASSES_ROOT.db";
    case 1:
      return folder + "HKEY_CURRENT_USER/" + CurrentUserName() + ".db";
    default:
      return folder + "HKEY_LOCAL_MACHINE.db";
  }
}

// Item `index` of a key's subkeys or values: from the handle's list while
// the key is unchanged; after a change, index 0 reads the list only when it
// is short (a recursive delete asks for nothing else, and must not read a
// long list at every step), any other index reads the whole list once for
// the loop that follows.
template <class Item, class ReadAll, class ReadFirst>
LONG ItemAt(CachedList<Item>& cache, const Freshness& now, DWORD index, Item* item, bool* found, ReadAll readAll,
            ReadFirst readFirst) {
  if (cache.freshness != now) {
    cache.freshness.reset();
    if (index == 0) {
      bool complete = false;
      const LONG status = readFirst(&cache.items, &complete);
      if (status != ERROR_SUCCESS) return status;
      if (!complete) {
        *found = !cache.items.empty();
        if (*found) *item = cache.items.front();
        return ERROR_SUCCESS;
      }
    } else {
      const LONG status = readAll(&cache.items);
      if (status != ERROR_SUCCESS) return status;
    }
    cache.freshness = now;
  }
  *found = index < cache.items.size();
  if (*found) *item = cache.items[index];
  return ERROR_SUCCESS;
}

class StoreRegistry final : public Registry {
 public:
  LONG OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) override;
  LONG CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM sam,
                 const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) override;
  LONG CloseKey(HKEY key) override;
  LONG QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) override;
  LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override;
  LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) override;
  LONG EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type, BYTE* data,
                 DWORD* size) override;
  LONG DeleteKey(HKEY key, const char* subKey) override;
  LONG DeleteValue(HKEY key, const char* name) override;
  LONG DeleteTree(HKEY key, const char* subKey) override;

  void Reset();

 private:
  // DeleteKey, or with wholeTree DeleteTree.
  LONG DeleteKeys(HKEY key, const char* subKey, bool wholeTree);
  // Runs one call under the lock; nothing thrown leaves it (the boundary's
  // mapping, as Win32 errors).
  template <class Call>
  LONG Guarded(Call call);
  enum class Existence { kChecked, kLeftToCaller };
  // Runs one call on the key behind a handle that grants `needed`, guarded:
  // the call gets the handle's entry and how fresh the answers about that
  // key are now (see Use).
  template <class Call>
  LONG OnKey(HKEY handle, REGSAM needed, Existence existence, Call call);
  // Runs one call about a path below the key behind a handle, guarded: the
  // path is cut into its names before the handle is looked at, and the
  // handle needs no rights (what the call does asks for its own).
  template <class Call>
  LONG OnPath(HKEY handle, const char* subKey, Call call);
  LONG StoreOf(int rootIndex, RegistryStore** store);
  // The entry of a handle that grants `needed`, whose key still exists
  // (unless the caller's next query tells), and how fresh the answers about
  // that key are now.
  LONG Use(HKEY handle, REGSAM needed, KeyEntry** entry, Freshness* now, Existence existence = Existence::kChecked);
  // The value of that name, from the handle's list of values when it is
  // fresh; ERROR_KEY_DELETED once the key is gone.
  LONG FindValue(KeyEntry& entry, const Freshness& now, std::string_view name, const StoredValue** value);
  // The rights a handle to a key of that store gets for the mask asked for.
  static LONG Grant(const RegistryStore& store, REGSAM sam, REGSAM* granted);
  HKEY NewHandle(const KeyEntry& parent, KeyId key, REGSAM granted);

  std::mutex lock_;
  std::array<std::unique_ptr<RegistryStore>, kRootCount> stores_;
  std::array<KeyEntry, kRootCount> roots_;
  HandleTable handles_;
};

template <class Call>
LONG StoreRegistry::Guarded(Call call) {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    return call();
  } catch (...) {
    // The store failing inside is what the platform answers for a registry
    // file it cannot read or write.
    return Win32StatusOfCurrentException(ERROR_REGISTRY_IO_FAILED);
  }
}

template <class Call>
LONG StoreRegistry::OnKey(HKEY handle, REGSAM needed, Existence existence, Call call) {
  return Guarded([&]() -> LONG {
    KeyEntry* entry = nullptr;
    Freshness now;
    const LONG status = Use(handle, needed, &entry, &now, existence);
    if (status != ERROR_SUCCESS) return status;
    return call(*entry, now);
  });
}

template <class Call>
LONG StoreRegistry::OnPath(HKEY handle, const char* subKey, Call call) {
  return Guarded([&]() -> LONG {
    std::vector<std::string> parts;
    LONG status = registry_store::SplitKeyPath(subKey, &parts);
    if (status != ERROR_SUCCESS) return status;
    KeyEntry* parent = nullptr;
    Freshness now;
    status = Use(handle, 0, &parent, &now);
    if (status != ERROR_SUCCESS) return status;
    return call(*parent, parts);
  });
}

void StoreRegistry::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  handles_.Clear();
  roots_ = {};
  for (auto& store : stores_) store.reset();
}

LONG StoreRegistry::StoreOf(int rootIndex, RegistryStore** store) {
  auto& slot = stores_[static_cast<std::size_t>(rootIndex)];
  if (!slot) {
    const LONG status = RegistryStore::Open(StorePath(rootIndex), &slot);
    if (status != ERROR_SUCCESS) return status;
  }
  *store = slot.get();
  return ERROR_SUCCESS;
}

LONG StoreRegistry::Use(HKEY handle, REGSAM needed, KeyEntry** entry, Freshness* now, Existence existence) {
  const int rootIndex = RootIndex(handle);
  KeyEntry* found = nullptr;
  if (rootIndex >= 0) {
    found = &roots_[static_cast<std::size_t>(rootIndex)];
    if (!found->store) {
      const LONG status = StoreOf(rootIndex, &found->store);
      if (status != ERROR_SUCCESS) return status;
      found->key = RegistryStore::kRootKey;
      found->access = found->store->ReadOnly() ? KEY_READ : KEY_ALL_ACCESS;
    }
  } else {
    found = handles_.Find(handle);
    if (!found) return ERROR_INVALID_HANDLE;
  }
  if ((found->access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (found->deleted) return ERROR_KEY_DELETED;
  const LONG status = found->store->Refresh();
  if (status != ERROR_SUCCESS) return status;
  *now = found->store->FreshnessOf(found->key);
  if (found->knownAlive != *now && existence == Existence::kChecked) {
    bool exists = true;
    const LONG checked = found->store->KeyExists(found->key, &exists);
    if (checked != ERROR_SUCCESS) return checked;
    if (!exists) {
      // Ids are never reused: the key cannot come back.
      found->deleted = true;
      return ERROR_KEY_DELETED;
    }
    found->knownAlive = *now;
  }
  *entry = found;
  return ERROR_SUCCESS;
}

LONG StoreRegistry::Grant(const RegistryStore& store, REGSAM sam, REGSAM* granted) {
  if (store.ReadOnly()) return registry_store::GrantedReadAccess(sam, granted);
  *granted = registry_store::GrantedAccess(sam);
  return ERROR_SUCCESS;
}

HKEY StoreRegistry::NewHandle(const KeyEntry& parent, KeyId key, REGSAM granted) {
  KeyEntry entry;
  entry.store = parent.store;
  entry.key = key;
  entry.access = granted;
  return handles_.Add(std::move(entry));
}

LONG StoreRegistry::OpenKey(HKEY root, const char* subKey, DWORD /*options*/, REGSAM sam, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return OnPath(root, subKey, [&](KeyEntry& parent, const std::vector<std::string>& parts) -> LONG {
    REGSAM granted = 0;
    const LONG grant = Grant(*parent.store, sam, &granted);
    KeyId key = parent.key;
    registry_store::FirstValuesRead first;
    if (granted & KEY_QUERY_VALUE) first.limit = kListReadWhole;
    const LONG status = parent.store->FindKey(parent.key, parts, &key, &first);
    if (status != ERROR_SUCCESS) return status;
    // A missing key is not found before any rights are refused.
    if (grant != ERROR_SUCCESS) return grant;
    *result = NewHandle(parent, key, granted);
    // Just found, so known to exist until something changes.
    KeyEntry* opened = handles_.Find(*result);
    opened->knownAlive = parent.store->FreshnessOf(key);
    if (first.read && first.complete) {
      opened->values.items = std::move(first.values);
      opened->values.freshness = opened->knownAlive;
    } else if (first.read) {
      opened->manyValues = opened->knownAlive;
    }
    return ERROR_SUCCESS;
  });
}

LONG StoreRegistry::CreateKey(HKEY root, const char* subKey, DWORD reserved, char* /*keyClass*/, DWORD /*options*/,
                              REGSAM sam, const SECURITY_ATTRIBUTES* /*security*/, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (reserved != 0) return ERROR_INVALID_PARAMETER;
  // The parent's access rights play no part in making a subkey.
  return OnPath(root, subKey, [&](KeyEntry& parent, const std::vector<std::string>& parts) -> LONG {
    KeyId key = parent.key;
    // An empty path opens the key itself, yet the platform reports it as new.
    bool created = true;
    if (!parts.empty()) {
      const LONG status = parent.store->CreateKey(parent.key, parts, &key, &created);
      if (status != ERROR_SUCCESS) return status;
    }
    REGSAM granted = 0;
    const LONG status = Grant(*parent.store, sam, &granted);
    if (status != ERROR_SUCCESS) return status;
    *result = NewHandle(parent, key, granted);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG StoreRegistry::CloseKey(HKEY key) {
  return Guarded([&]() -> LONG {
    if (RootIndex(key) >= 0) return ERROR_SUCCESS;
    return handles_.Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  });
}

LONG StoreRegistry::QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  const std::string_view valueName = name ? name : "";
  if (registry_store::NameUnits(valueName) > registry_store::kMaxQueriedNameUnits) return ERROR_INVALID_PARAMETER;
  return OnKey(key, KEY_QUERY_VALUE, Existence::kLeftToCaller, [&](KeyEntry& entry, const Freshness& now) -> LONG {
    const StoredValue* value = nullptr;
    const LONG status = FindValue(entry, now, valueName, &value);
    if (status != ERROR_SUCCESS) return status;
    if (!value) {
      if (type) *type = REG_NONE;
      if (size && !data) *size = 0;
      return ERROR_FILE_NOT_FOUND;
    }
    return registry_store::CopyValueOut(*value, type, data, size);
  });
}

LONG StoreRegistry::FindValue(KeyEntry& entry, const Freshness& now, std::string_view name,
                              const StoredValue** value) {
  *value = nullptr;
  // Both a fresh list and a fresh mark of many values were set while the
  // key existed, at this freshness.
  if (entry.values.freshness != now && entry.manyValues != now) {
    std::vector<StoredValue> first;
    bool complete = false;
    bool exists = false;
    const LONG status = entry.store->FirstValues(entry.key, kListReadWhole, &first, &complete, &exists);
    if (status != ERROR_SUCCESS) return status;
    if (!exists) {
      entry.deleted = true;
      return ERROR_KEY_DELETED;
    }
    entry.knownAlive = now;
    if (complete) {
      entry.values.items = std::move(first);
      entry.values.freshness = now;
    } else {
      entry.manyValues = now;
    }
  }
  if (entry.values.freshness != now) {
    // Too many to keep: this one alone, in the slot for a single value.
    bool found = false;
    const LONG status = entry.store->GetValue(entry.key, name, &entry.lastValue, &found);
    if (status != ERROR_SUCCESS) return status;
    if (found) *value = &entry.lastValue;
    return ERROR_SUCCESS;
  }
  const std::string fold = registry_store::FoldName(name);
  const auto& items = entry.values.items;
  const auto at = std::lower_bound(items.begin(), items.end(), fold,
                                   [](const StoredValue& item, const std::string& key) { return item.fold < key; });
  if (at != items.end() && at->fold == fold) *value = &*at;
  return ERROR_SUCCESS;
}

LONG StoreRegistry::SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (reserved != 0) return ERROR_INVALID_PARAMETER;
  if (!data && size > 0) return ERROR_NOACCESS;
  const std::string_view valueName = name ? name : "";
  if (registry_store::NameUnits(valueName) > registry_store::kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  // The data is taken as sized: nothing beyond `size` bytes is read, so a
  // string counted without its terminator is kept without it.
  const std::string_view bytes = data ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view();
  return OnKey(key, KEY_SET_VALUE, Existence::kChecked, [&](KeyEntry& entry, const Freshness&) -> LONG {
    return entry.store->SetValue(entry.key, valueName, type, bytes);
  });
}

LONG StoreRegistry::EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) {
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  return OnKey(key, KEY_ENUMERATE_SUB_KEYS, Existence::kChecked, [&](KeyEntry& entry, const Freshness& now) -> LONG {
    RegistryStore* store = entry.store;
    const KeyId id = entry.key;
    std::string subkey;
    bool found = false;
    const LONG status = ItemAt(
        entry.subkeys, now, index, &subkey, &found,
        [&](std::vector<std::string>* all) { return store->Subkeys(id, all); },
        [&](std::vector<std::string>* first, bool* complete) {
          return store->FirstSubkeys(id, kListReadWhole, first, complete);
        });
    if (status != ERROR_SUCCESS) return status;
    if (!found) return ERROR_NO_MORE_ITEMS;
    // No room for the name and its terminator: nothing is written.
    if (subkey.size() >= *nameLength) return ERROR_MORE_DATA;
    std::memcpy(name, subkey.c_str(), subkey.size() + 1);
    *nameLength = static_cast<DWORD>(subkey.size());
    return ERROR_SUCCESS;
  });
}

LONG StoreRegistry::EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                              BYTE* data, DWORD* size) {
  if (reserved || !name || !nameLength || (data && !size)) return ERROR_INVALID_PARAMETER;
  return OnKey(key, KEY_QUERY_VALUE, Existence::kChecked, [&](KeyEntry& entry, const Freshness& now) -> LONG {
    RegistryStore* store = entry.store;
    const KeyId id = entry.key;
    StoredValue value;
    bool found = false;
    LONG status = ItemAt(
        entry.values, now, index, &value, &found,
        [&](std::vector<StoredValue>* all) { return store->Values(id, all); },
        [&](std::vector<StoredValue>* first, bool* complete) {
          bool exists = false;
          return store->FirstValues(id, kListReadWhole, first, complete, &exists);
        });
    if (status != ERROR_SUCCESS) return status;
    if (!found) return ERROR_NO_MORE_ITEMS;
    const bool nameFits = value.name.size() < *nameLength;
    const bool dataFits = !data || value.data.size() <= *size;
    if (!nameFits || !dataFits) {
      if (type) *type = value.type;
      if (size) *size = static_cast<DWORD>(value.data.size());
      return ERROR_MORE_DATA;
    }
    status = registry_store::CopyValueOut(value, type, data, size);
    if (status != ERROR_SUCCESS) return status;
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *nameLength = static_cast<DWORD>(value.name.size());
    return ERROR_SUCCESS;
  });
}

LONG StoreRegistry::DeleteKey(HKEY key, const char* subKey) { return DeleteKeys(key, subKey, false); }

LONG StoreRegistry::DeleteTree(HKEY key, const char* subKey) { return DeleteKeys(key, subKey, true); }

LONG StoreRegistry::DeleteKeys(HKEY key, const char* subKey, bool wholeTree) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return OnPath(key, subKey, [&](KeyEntry& entry, const std::vector<std::string>& parts) -> LONG {
    return wholeTree ? entry.store->DeleteTree(entry.key, parts) : entry.store->DeleteKey(entry.key, parts);
  });
}

LONG StoreRegistry::DeleteValue(HKEY key, const char* name) {
  const std::string_view valueName = name ? name : "";
  if (registry_store::NameUnits(valueName) > registry_store::kMaxQueriedNameUnits) return ERROR_INVALID_PARAMETER;
  return OnKey(key, KEY_SET_VALUE, Existence::kChecked, [&](KeyEntry& entry, const Freshness&) -> LONG {
    return entry.store->DeleteValue(entry.key, valueName);
  });
}

// Never destroyed: objects torn down at exit may still close their keys.
StoreRegistry& TheRegistry() {
  static StoreRegistry* registry = new StoreRegistry();
  return *registry;
}

}  // namespace

Registry& SystemRegistry() { return TheRegistry(); }

Registry& SystemRegistry(RegistryView) { return TheRegistry(); }

void ResetRegistryStores() { TheRegistry().Reset(); }

std::string RegistryFileOf(HKEY root) {
  const int rootIndex = RootIndex(root);
  return rootIndex < 0 ? std::string() : StorePath(rootIndex);
}

}  // namespace zx::platform
