// One template for every COM object of the component: QueryInterface over the
// listed interfaces and their parents, reference counting, the module count
// and the boundary of the members (platform/com_boundary.h), written once.
//
//   class Direction : public zx::ComObject<Direction, IEDBaseDirection> { ... };
//   zx::ComPtr<Direction> d = Direction::Make(args...);
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com.h"
#include "platform/com_boundary.h"
#include "platform/com_ptr.h"
#include "platform/module_count.h"

namespace zx {

namespace detail {

template <class Interface>
bool AnswersIid(REFIID riid) {
  if (IsEqualGUID(riid, IidOf<Interface>::Get())) return true;
  using Parent = typename ParentOf<Interface>::type;
  if constexpr (std::is_void_v<Parent>) {
    return false;
  } else {
    return AnswersIid<Parent>(riid);
  }
}

}  // namespace detail

template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject() { ModuleCount::Lock(); }
  virtual ~ComObject() { ModuleCount::Unlock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualGUID(riid, IID_IUnknown)) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(Find<First>(riid, ppv) || (Find<Rest>(riid, ppv) || ...))) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(left);
  }

  // The object's own IUnknown.
  IUnknown* Unknown() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

  // Makes an object holding one reference for the caller, with the boundary
  // layers of its interfaces on top; empty when memory runs out.
  template <class... Args>
  static ComPtr<Derived> Make(Args&&... args) {
    static_assert(!std::is_final_v<Derived> || !(kHasBoundary<First> || ... || kHasBoundary<Rest>),
                  "the boundary layers derive from the class: it cannot be final");
    using Made = WithBoundary<Derived, First, Rest...>;
    Derived* object = new (std::nothrow) Made(std::forward<Args>(args)...);
    ComPtr<Derived> result;
    if (object) {
      static_cast<ComObject*>(object)->refs_ = 1;
      result = ComPtr<Derived>::Attach(object);
    }
    return result;
  }

 private:
  template <class Interface>
  bool Find(REFIID riid, void** ppv) {
    if (!detail::AnswersIid<Interface>(riid)) return false;
    *ppv = static_cast<Interface*>(this);
    return true;
  }

  // Atomic, so that a storage handed between a client's threads stays sound.
  std::atomic<long> refs_{0};
};

}  // namespace zx
