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
#include "platform/platform_boundaries.h"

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

  // Aggregated, the object's interfaces answer for the outer object; its own
  // IUnknown is then the inner unknown that only the outer object holds.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (outer_) return outer_->QueryInterface(riid, ppv);
    return OwnQueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_ ? outer_->AddRef() : OwnAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_ ? outer_->Release() : OwnRelease(); }

  // The object's own IUnknown (the inner unknown when aggregated).
  IUnknown* Unknown() {
    if (outer_) return &inner_;
    return static_cast<IUnknown*>(static_cast<First*>(this));
  }

  // Makes an object holding one reference for the caller, with the boundary
  // layers of its interfaces on top; empty when memory runs out.
  template <class... Args>
  static ComPtr<Derived> Make(Args&&... args) {
    Derived* object = New(std::forward<Args>(args)...);
    ComPtr<Derived> result;
    if (object) {
      static_cast<ComObject*>(object)->refs_ = 1;
      result = ComPtr<Derived>::Attach(object);
    }
    return result;
  }

  // Makes an object aggregated by outer (not null), with the same boundary
  // layers: *inner receives its inner unknown, holding the one reference
  // that keeps it alive.
  template <class... Args>
  static HRESULT MakeAggregated(IUnknown* outer, IUnknown** inner, Args&&... args) {
    *inner = nullptr;
    Derived* made = New(std::forward<Args>(args)...);
    if (!made) return E_OUTOFMEMORY;
    ComObject* object = static_cast<ComObject*>(made);
    object->outer_ = outer;
    object->refs_ = 1;
    *inner = &object->inner_;
    return S_OK;
  }

 private:
  // The object as it is made: the class with the boundary layers of its
  // interfaces on top; null when memory runs out.
  template <class... Args>
  static Derived* New(Args&&... args) {
    static_assert(!std::is_final_v<Derived> || (std::is_same_v<First, IUnknown> && ... && std::is_same_v<Rest, IUnknown>),
                  "the boundary layers derive from the class: it cannot be final");
    using Made = WithBoundary<Derived, First, Rest...>;
    return new (std::nothrow) Made(std::forward<Args>(args)...);
  }

  // The inner unknown of an aggregated object: its own identity and count.
  struct InnerUnknown final : IUnknown {
    explicit InnerUnknown(ComObject& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      if (ppv && IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = this;
        AddRef();
        return S_OK;
      }
      return owner_.OwnQueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_.OwnAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_.OwnRelease(); }
    ComObject& owner_;
  };

  HRESULT OwnQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualGUID(riid, IID_IUnknown)) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(Find<First>(riid, ppv) || (Find<Rest>(riid, ppv) || ...))) {
      return E_NOINTERFACE;
    }
    // Through the interface: when aggregated, the outer object's count.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
  }
  ULONG OwnAddRef() { return static_cast<ULONG>(++refs_); }
  ULONG OwnRelease() {
    const long left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<ULONG>(left);
  }

  template <class Interface>
  bool Find(REFIID riid, void** ppv) {
    if (!detail::AnswersIid<Interface>(riid)) return false;
    *ppv = static_cast<Interface*>(this);
    return true;
  }

  // Atomic, so that a storage handed between a client's threads stays sound.
  std::atomic<long> refs_{0};
  IUnknown* outer_ = nullptr;  // not referenced: the outer object holds us
  InnerUnknown inner_{*this};
};

}  // namespace zx
