// The one boundary between interface members and the work below them: no
// exception leaves a member. Running out of memory becomes E_OUTOFMEMORY, a
// Failure its status, anything else E_FAIL (StatusOfCurrentException).
//
// An object's class implements its members plainly, as overrides of the
// interface. Every interface an object implements has a Boundary<Base,
// Interface> layer, put on top of the class when ComObject<>::Make creates
// the object: it overrides every member of the interface, final, and runs the
// class's own member inside Guard. So no member body is written with a try,
// and none can leave the boundary out.
//
//   template <> inline constexpr bool zx::kHasBoundary<IFoo> = true;
//   template <class Base>
//   class zx::Boundary<Base, IFoo> : public Base {
//    public:
//     using Base::Base;
//     HRESULT STDMETHODCALLTYPE Bar(LONG n) final { return Guard([&] { return Base::Bar(n); }); }
//   };
//
// Both halves are checked where an object is made: an interface without a
// layer does not compile, and neither does a layer that leaves out a member
// of its interface (a member added to the interface included), since the
// layer over an object that implements nothing of the interface but IUnknown
// would then still be abstract. The layer must be seen wherever the object
// is made: put it in a header the class's own header includes (those of the
// platform's interfaces are in platform/platform_boundaries.h, which
// platform/com_object.h includes).
#pragma once

#include <new>
#include <type_traits>

#include "platform/com.h"
#include "platform/failure.h"

namespace zx {

// The one mapping from what was thrown to the status a caller gets, for
// every boundary of the component: interface members, the modules' entry
// points, the compound-file objects and the registry store. Only inside a
// handler.
//   std::bad_alloc                      E_OUTOFMEMORY
//   a Failure (a status travelling)     its status
//   anything else                       E_FAIL
inline HRESULT StatusOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const Failure& failure) {
    return failure.Status();
  } catch (...) {
    return E_FAIL;
  }
}

// The same mapping for a boundary whose contract answers Win32 error codes
// (the registry's functions): running out of memory is
// ERROR_NOT_ENOUGH_MEMORY, as the registry answers it, a status that holds
// a Win32 error (HRESULT_FROM_WIN32) that error, and any other failure
// `otherwise`, the contract's own word for a failure inside.
inline LONG Win32StatusOfCurrentException(LONG otherwise) noexcept {
  const HRESULT status = StatusOfCurrentException();
  if (status == E_OUTOFMEMORY) return ERROR_NOT_ENOUGH_MEMORY;
  const auto bits = static_cast<unsigned long>(status);
  if ((bits & 0xFFFF0000ul) == 0x80070000ul) return static_cast<LONG>(bits & 0xFFFFul);
  return otherwise;
}

// Runs body, which returns an HRESULT, and answers what it returns or the
// status of what it threw.
template <class Body>
HRESULT Guard(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return StatusOfCurrentException();
  }
}

// Whether Interface has a Boundary layer.
template <class Interface>
inline constexpr bool kHasBoundary = false;

// The layer that runs each member of Interface through Guard, calling Base's
// own member. Defined for every interface with kHasBoundary.
template <class Base, class Interface>
class Boundary;

// The interface whose members are all still to be implemented, for an
// interface named through a class that implements some of them (as
// DualInterface<> does IDispatch's): what a layer must cover.
template <class Interface>
struct PureInterface {
  using type = Interface;
};

namespace detail {

// An object of Interface that implements nothing of it but IUnknown, which
// is the object template's own.
template <class Interface>
struct BareObject : PureInterface<Interface>::type {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Whether Interface's layer overrides every member the interface has.
template <class Interface>
constexpr bool LayerCoversEveryMember() {
  if constexpr (kHasBoundary<Interface>) {
    return !std::is_abstract_v<Boundary<BareObject<Interface>, Interface>>;
  } else {
    return true;  // reported as a missing layer
  }
}

template <class Base, class... Interfaces>
struct WithBoundaries {
  using type = Base;
};
template <class Base, class Interface, class... Rest>
struct WithBoundaries<Base, Interface, Rest...> {
  // IUnknown's members are the object template's own.
  static constexpr bool kOwnMembers = !std::is_same_v<Interface, IUnknown>;
  static_assert(!kOwnMembers || kHasBoundary<Interface>,
                "every interface an object implements needs its Boundary layer (platform/com_boundary.h) "
                "seen where the object is made");
  static_assert(!kOwnMembers || LayerCoversEveryMember<Interface>(),
                "the interface's Boundary layer leaves out a member of the interface");
  using Layer = std::conditional_t<kOwnMembers, Boundary<Base, Interface>, Base>;
  using type = typename WithBoundaries<Layer, Rest...>::type;
};

}  // namespace detail

// Base with the layers of Interfaces on top; what an object is made as.
// Also for an interface implementation that is part of another object (a
// connection point held as a member).
template <class Base, class... Interfaces>
using WithBoundary = typename detail::WithBoundaries<Base, Interfaces...>::type;

}  // namespace zx
