/*
 * Hands out STATSTG records from a stored list through the cursor next_. Next fills records and
 * advances it, Skip and Reset only move it, and Clone starts a second enumerator at the same place
 * over its own list.
 */
#include "platform/compound/enumerator.h"

#include "platform/compound/task_memory.h"

namespace zx::compound {

HRESULT Enumerator::Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) {
  if (pceltFetched) *pceltFetched = 0;
  if (!rgelt || (celt > 1 && !pceltFetched)) return STG_E_INVALIDPOINTER;
  ULONG fetched = 0;
  while (fetched < celt && next_ < elements_.size()) {
    const ElementInfo& info = elements_[next_];
    STATSTG& out = rgelt[fetched];
    out = STATSTG{};
    out.pwcsName = TaskString(info.name);
    if (!out.pwcsName) {
      // The reported count is still 0 here, so the caller would not know of these names to free
      // them.
      for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(rgelt[i].pwcsName);
      return STG_E_INSUFFICIENTMEMORY;
    }
    out.type = info.type;
    out.cbSize.QuadPart = info.size;
    out.ctime = ToFiletime(info.ctime);
    out.mtime = ToFiletime(info.mtime);
    out.clsid = info.clsid;
    out.grfStateBits = info.stateBits;
    ++fetched;
    ++next_;
  }
  if (pceltFetched) *pceltFetched = fetched;
  return fetched == celt ? S_OK : S_FALSE;
}

HRESULT Enumerator::Skip(ULONG celt) {
  // Comparing with what is left avoids overflow in next_ + celt. With 5 elements and next_ at 3,
  // skipping 4 stops at 5 and answers S_FALSE.
  const std::size_t left = elements_.size() - next_;
  if (celt > left) {
    next_ = elements_.size();
    return S_FALSE;
  }
  next_ += celt;
  return S_OK;
}

HRESULT Enumerator::Reset() {
  next_ = 0;
  return S_OK;
}

HRESULT Enumerator::Clone(IEnumSTATSTG** ppenum) {
  if (!ppenum) return STG_E_INVALIDPOINTER;
  *ppenum = nullptr;
  ComPtr<Enumerator> copy = Enumerator::Make(elements_, next_);
  if (!copy) return STG_E_INSUFFICIENTMEMORY;
  *ppenum = copy.Detach();
  return S_OK;
}

}  // namespace zx::compound
