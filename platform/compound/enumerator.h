// IEnumSTATSTG over a snapshot of a storage's children, in directory order.
#pragma once

#include <cstdint>
#include <string>

#include "platform/list_enumerator.h"

namespace zx::compound {

// One child's details, copied from its directory entry so that the enumerator can run without the
// document or its lock.
struct ElementInfo {
  std::u16string name;
  DWORD type = 0;
  // Stays 0 for storages; EnumElements fills it for streams only.
  std::uint64_t size = 0;
  std::uint64_t ctime = 0;
  std::uint64_t mtime = 0;
  CLSID clsid{};
  DWORD stateBits = 0;
};

// The storage's statuses; the count of fetched elements may be left out
// when at most one is asked for. Each element's name is the caller's, in
// task memory.
struct ElementTraits {
  using Item = ElementInfo;
  using Element = STATSTG;
  static constexpr HRESULT kBadPointer = STG_E_INVALIDPOINTER;
  static constexpr HRESULT kNoMemory = STG_E_INSUFFICIENTMEMORY;
  static constexpr bool NeedsFetched(ULONG count) { return count > 1; }
  static HRESULT HandOut(const ElementInfo& info, STATSTG& out);
  static void TakeBack(STATSTG& out);
};

using Enumerator = ListEnumerator<IEnumSTATSTG, ElementTraits>;

}  // namespace zx::compound
