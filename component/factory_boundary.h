// The boundary layer (platform/com_boundary.h) of the class objects.
#pragma once

#include "platform/com.h"
#include "platform/com_boundary.h"

namespace zx {

template <>
inline constexpr bool kHasBoundary<IClassFactory> = true;
// ClassFactory gets its calls routed through Guard here, including the creation function that
// CreateInstance runs.
template <class Base>
class Boundary<Base, IClassFactory> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) final {
    return Guard([&] { return Base::CreateInstance(outer, riid, object); });
  }
  // Like CreateInstance, it is final, so a class built on this layer cannot bypass Guard by
  // overriding it.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) final { return Guard([&] { return Base::LockServer(lock); }); }
};

}  // namespace zx
