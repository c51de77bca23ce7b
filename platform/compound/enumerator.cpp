/*
 * Fills the STATSTG records an enumerator hands out from its snapshot, and frees a record's name
 * when it is taken back.
 */
#include "platform/compound/enumerator.h"

#include "platform/compound/task_memory.h"

namespace zx::compound {

HRESULT ElementTraits::HandOut(const ElementInfo& info, STATSTG& out) {
  // Cleared first, so a failed record holds a null name, which CoTaskMemFree accepts.
  out = STATSTG{};
  out.pwcsName = TaskString(info.name);
  if (!out.pwcsName) return STG_E_INSUFFICIENTMEMORY;
  out.type = info.type;
  out.cbSize.QuadPart = info.size;
  out.ctime = ToFiletime(info.ctime);
  out.mtime = ToFiletime(info.mtime);
  out.clsid = info.clsid;
  out.grfStateBits = info.stateBits;
  return S_OK;
}

void ElementTraits::TakeBack(STATSTG& out) { CoTaskMemFree(out.pwcsName); }

}  // namespace zx::compound
