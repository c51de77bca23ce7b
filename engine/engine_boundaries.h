// The boundary layers (platform/com_boundary.h) of the engine's two
// interfaces: nothing thrown inside the engine reaches its caller.
#pragma once

#include "engine_contract/engine_interfaces.h"
#include "platform/com_boundary.h"

namespace zx {

// Marks IGenDictOpener as having a layer, the Boundary specialisation that follows.
template <>
inline constexpr bool kHasBoundary<engine::IGenDictOpener> = true;
// Sits on top of the implementing class Base and overrides its interface method, so that a virtual
// call enters Guard first and the implementation second.
template <class Base>
class Boundary<Base, engine::IGenDictOpener> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE Open(const char* path, IUnknown** object) final {
    // The qualified Base::Open bypasses virtual dispatch; a plain Open would call this same
    // override again without end.
    return Guard([&] { return Base::Open(path, object); });
  }
};

// The reserved slots answer through the layer as the others do.
#define ZX_GUARDED_RESERVED_SLOT(n) \
  HRESULT STDMETHODCALLTYPE ReservedSlot##n() final { return Guard([&] { return Base::ReservedSlot##n(); }); }

template <>
inline constexpr bool kHasBoundary<engine::IGenDictionary> = true;
// Covers slots 3 to 30. A method added to IGenDictionary needs a forwarder here too, since without
// one a virtual call would go straight to Base, outside Guard.
template <class Base>
class Boundary<Base, engine::IGenDictionary> : public Base {
 public:
  using Base::Base;
  // Expands to an override of ReservedSlot3 that calls Base::ReservedSlot3 inside Guard.
  ZX_GUARDED_RESERVED_SLOT(3)
  HRESULT STDMETHODCALLTYPE Select(LONG what) final {
    return Guard([&] { return Base::Select(what); });
  }
  ZX_GUARDED_RESERVED_SLOT(5)
  ZX_GUARDED_RESERVED_SLOT(6)
  ZX_GUARDED_RESERVED_SLOT(7)
  ZX_GUARDED_RESERVED_SLOT(8)
  HRESULT STDMETHODCALLTYPE GetInfo(BYTE* block) final {
    // The layer passes the pointer on as it came; the implementation makes the null check.
    return Guard([&] { return Base::GetInfo(block); });
  }
  // Slots 10 to 29, between GetInfo in slot 9 and SetLicence in slot 30.
  ZX_GUARDED_RESERVED_SLOT(10)
  ZX_GUARDED_RESERVED_SLOT(11)
  ZX_GUARDED_RESERVED_SLOT(12)
  ZX_GUARDED_RESERVED_SLOT(13)
  ZX_GUARDED_RESERVED_SLOT(14)
  ZX_GUARDED_RESERVED_SLOT(15)
  ZX_GUARDED_RESERVED_SLOT(16)
  ZX_GUARDED_RESERVED_SLOT(17)
  ZX_GUARDED_RESERVED_SLOT(18)
  ZX_GUARDED_RESERVED_SLOT(19)
  ZX_GUARDED_RESERVED_SLOT(20)
  ZX_GUARDED_RESERVED_SLOT(21)
  ZX_GUARDED_RESERVED_SLOT(22)
  ZX_GUARDED_RESERVED_SLOT(23)
  ZX_GUARDED_RESERVED_SLOT(24)
  ZX_GUARDED_RESERVED_SLOT(25)
  ZX_GUARDED_RESERVED_SLOT(26)
  ZX_GUARDED_RESERVED_SLOT(27)
  ZX_GUARDED_RESERVED_SLOT(28)
  ZX_GUARDED_RESERVED_SLOT(29)
  HRESULT STDMETHODCALLTYPE SetLicence(LONG number) final {
    return Guard([&] { return Base::SetLicence(number); });
  }
};

#undef ZX_GUARDED_RESERVED_SLOT

}  // namespace zx
