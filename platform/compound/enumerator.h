// IEnumSTATSTG over a snapshot of a storage's children, in directory order.
#pragma once

#include <string>
#include <vector>

#include "platform/com_object.h"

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

class Enumerator final : public ComObject<Enumerator, IEnumSTATSTG> {
 public:
  Enumerator(std::vector<ElementInfo> elements, std::size_t next)
      : elements_(std::move(elements)), next_(next) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** ppenum) override;

 private:
  std::vector<ElementInfo> elements_;
  // Index of the next record to return; equals the list's size at the end.
  std::size_t next_;
};

}  // namespace zx::compound
