// Two small interfaces for exercising the COM template: one dual-like, below
// IDispatch, so that QueryInterface must walk a parent chain, and one plain,
// below IUnknown, so that an object has a second vtable.
#pragma once

#include "platform/com.h"
#include "platform/platform_boundaries.h"

inline constexpr IID IID_IZxTestCounter = {0x6f1d2a10, 0x3c4b, 0x4e8a, {0x9d, 0x21, 0x5a, 0x7e, 0x10, 0x42, 0xc3, 0x01}};
inline constexpr IID IID_IZxTestLabel = {0x6f1d2a11, 0x3c4b, 0x4e8a, {0x9d, 0x21, 0x5a, 0x7e, 0x10, 0x42, 0xc3, 0x02}};
// An identifier that nothing answers.
inline constexpr IID IID_IZxTestNobody = {0x6f1d2a12, 0x3c4b, 0x4e8a, {0x9d, 0x21, 0x5a, 0x7e, 0x10, 0x42, 0xc3, 0x03}};

struct IZxTestCounter : IDispatch {
  // Adds `by` to the counter and returns the new total.
  virtual HRESULT STDMETHODCALLTYPE Increment(LONG by, LONG* total) = 0;
};

struct IZxTestLabel : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Label(LONG* value) = 0;
};

ZX_DECLARE_IID(IZxTestCounter, IID_IZxTestCounter);
ZX_DECLARE_IID(IZxTestLabel, IID_IZxTestLabel);
ZX_DECLARE_PARENT(IZxTestCounter, IDispatch);
ZX_DECLARE_PARENT(IZxTestLabel, IUnknown);

template <>
inline constexpr bool zx::kHasBoundary<IZxTestCounter> = true;
template <class Base>
class zx::Boundary<Base, IZxTestCounter> : public zx::DispatchBoundary<Base> {
 public:
  using zx::DispatchBoundary<Base>::DispatchBoundary;
  HRESULT STDMETHODCALLTYPE Increment(LONG by, LONG* total) final {
    return Guard([&] { return Base::Increment(by, total); });
  }
};

template <>
inline constexpr bool zx::kHasBoundary<IZxTestLabel> = true;
template <class Base>
class zx::Boundary<Base, IZxTestLabel> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE Label(LONG* value) final {
    return Guard([&] { return Base::Label(value); });
  }
};
