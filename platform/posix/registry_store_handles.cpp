/*
 * Issues key handles as plain numbers and maps them back to their entries, so a removed handle is
 * simply absent from the map.
 */
#include "platform/posix/registry_store_handles.h"

namespace zx::platform::registry_store {
namespace {

// Above the predefined keys (0x80000000..0x80000003), aligned like pointers.
constexpr std::uintptr_t kFirstHandle = 0x100000000ull;

}  // namespace

HKEY HandleTable::Add(OpenKey entry) {
  // The counter is raised first, so the first handle is 0x100000008, the next 0x100000010.
  const std::uintptr_t value = kFirstHandle + (++issued_) * 8;
  entries_.emplace(value, std::move(entry));
  return reinterpret_cast<HKEY>(value);
}

OpenKey* HandleTable::Find(HKEY handle) {
  const auto found = entries_.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == entries_.end() ? nullptr : &found->second;
}

bool HandleTable::Remove(HKEY handle) { return entries_.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0; }

}  // namespace zx::platform::registry_store
