// The enumerators of the component and the compound-file engine
// (IEnumConnectionPoints, IEnumConnections, IEnumSTATSTG): a fixed list
// taken when the enumerator is made, shared with its clones, walked with
// Next, Skip, Reset and Clone. What differs between the interfaces comes
// from Traits:
//   Item, Element             what the list holds, what Next hands out
//   HandOut(item, element)    fills the element for the caller, who owns
//                             what it holds from then on; S_OK or why not
//   TakeBack(element)         frees what HandOut put into an element
//   NeedsFetched(count)       whether a call for count elements must be
//                             given somewhere to say how many came
//   kBadPointer, kNoMemory    the interface's statuses for a missing out
//                             pointer and for memory running out
// Next hands out whole calls or nothing: when an element cannot be handed
// out, those handed out in the same call are taken back.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/com_object.h"

namespace zx {

template <class Interface, class Traits>
class ListEnumerator : public ComObject<ListEnumerator<Interface, Traits>, Interface> {
 public:
  using Item = typename Traits::Item;
  using Element = typename Traits::Element;
  using Items = std::vector<Item>;

  explicit ListEnumerator(std::shared_ptr<const Items> items, std::size_t at = 0)
      : items_(std::move(items)), at_(at) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (!out || (Traits::NeedsFetched(count) && !fetched)) return Traits::kBadPointer;
    ULONG done = 0;
    for (; done < count && at_ < items_->size(); ++done, ++at_) {
      const HRESULT status = Traits::HandOut((*items_)[at_], out[done]);
      if (FAILED(status)) {
        for (ULONG i = 0; i < done; ++i) Traits::TakeBack(out[i]);
        return status;
      }
    }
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
    if (!out) return Traits::kBadPointer;
    *out = nullptr;
    ComPtr<ListEnumerator> copy = ListEnumerator::Make(items_, at_);
    if (!copy) return Traits::kNoMemory;
    *out = copy.Detach();
    return S_OK;
  }

 private:
  std::shared_ptr<const Items> items_;
  std::size_t at_;
};

}  // namespace zx
