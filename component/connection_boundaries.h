// The boundary layers (platform/com_boundary.h) of the connection-point
// interfaces the catalogue object answers.
#pragma once

#include "component/connection_interfaces.h"
#include "platform/com_boundary.h"
#include "platform/platform_boundaries.h"

namespace zx {

// Marks the interface as having a layer; it belongs together with the Boundary specialisation
// below, so add or remove both.
template <>
inline constexpr bool kHasBoundary<IConnectionPointContainer> = true;
// Sits on top of the implementing class and passes its calls through Guard. The inherited
// constructors let the layered class be built with the same arguments as Base.
template <class Base>
class Boundary<Base, IConnectionPointContainer> : public Base {
 public:
  using Base::Base;
  // The call is qualified with Base:: because an unqualified one would dispatch back to this
  // override and recurse without end. The same holds for the other members in these layers.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) final {
    return Guard([&] { return Base::EnumConnectionPoints(ppEnum); });
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) final {
    return Guard([&] { return Base::FindConnectionPoint(riid, ppCP); });
  }
};

template <>
inline constexpr bool kHasBoundary<IConnectionPoint> = true;
// This layer goes over EventConnectionPoint in the catalogue's events_ member. QueryInterface,
// AddRef and Release are not overridden, so they reach the point directly.
template <class Base>
class Boundary<Base, IConnectionPoint> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) final {
    return Guard([&] { return Base::GetConnectionInterface(pIID); });
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) final {
    return Guard([&] { return Base::GetConnectionPointContainer(ppCPC); });
  }
  // The lambda captures by reference, which suits it because the arguments live until this member
  // returns.
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) final {
    return Guard([&] { return Base::Advise(pUnkSink, pdwCookie); });
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) final {
    return Guard([&] { return Base::Unadvise(dwCookie); });
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) final {
    return Guard([&] { return Base::EnumConnections(ppEnum); });
  }
};

template <>
inline constexpr bool kHasBoundary<IEnumConnectionPoints> = true;
// Only binds the shared members to the element type. Constructors are inherited again at this
// level, as C++ does not pass them on through two levels by itself.
template <class Base>
class Boundary<Base, IEnumConnectionPoints>
    : public EnumeratorBoundary<Base, IEnumConnectionPoints, IConnectionPoint*> {
 public:
  using EnumeratorBoundary<Base, IEnumConnectionPoints, IConnectionPoint*>::EnumeratorBoundary;
};

template <>
inline constexpr bool kHasBoundary<IEnumConnections> = true;
// CONNECTDATA is filled by value, so the caller's array holds whole structures rather than
// pointers.
template <class Base>
class Boundary<Base, IEnumConnections> : public EnumeratorBoundary<Base, IEnumConnections, CONNECTDATA> {
 public:
  using EnumeratorBoundary<Base, IEnumConnections, CONNECTDATA>::EnumeratorBoundary;
};

}  // namespace zx
