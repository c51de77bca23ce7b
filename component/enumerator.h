// The enumerators of connection points and of connections: a fixed list
// taken when the enumerator is made, walked with Next, Skip, Reset and
// Clone. Every element handed out carries a reference for the caller.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "component/connection_boundaries.h"
#include "component/connection_interfaces.h"
#include "platform/com_object.h"

namespace zx::component {

// One connection as the enumerator keeps it.
struct HeldConnection {
  ComPtr<IUnknown> sink;
  DWORD cookie;
};

inline IConnectionPoint* HandOut(const ComPtr<IConnectionPoint>& point) {
  point->AddRef();
  return point.Get();
}
inline CONNECTDATA HandOut(const HeldConnection& connection) {
  connection.sink->AddRef();
  return {connection.sink.Get(), connection.cookie};
}

template <class Interface, class Element, class Item>
class Enumerator : public ComObject<Enumerator<Interface, Element, Item>, Interface> {
 public:
  using Items = std::vector<Item>;
  explicit Enumerator(std::shared_ptr<const Items> items, std::size_t at = 0) : items_(std::move(items)), at_(at) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* out, ULONG* fetched) override {
    if (!out || (count != 1 && !fetched)) return E_POINTER;
    ULONG done = 0;
    for (; done < count && at_ < items_->size(); ++done, ++at_) out[done] = HandOut((*items_)[at_]);
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const std::size_t left = items_->size() - at_;
    if (count > left) {
      at_ = items_->size();
      return S_FALSE;
    }
    at_ += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (!out) return E_POINTER;
    ComPtr<Enumerator> copy = Enumerator::Make(items_, at_);
    *out = copy.Detach();
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::shared_ptr<const Items> items_;
  std::size_t at_;
};

using PointEnumerator = Enumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>>;
using ConnectionEnumerator = Enumerator<IEnumConnections, CONNECTDATA, HeldConnection>;

}  // namespace zx::component
