// The COM, automation and Win32 types every layer uses: the platform's own
// headers on Windows, our declarations with the same binary layout elsewhere.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <objidl.h>
#include <ocidl.h>
#include <olectl.h>
#else
#include "platform/posix/win_types.h"
#include "platform/posix/storage.h"
#include "platform/posix/connection_point_decls.h"
#endif

namespace zx {

// The interface identifier of an interface type, declared with ZX_DECLARE_IID.
template <class Interface>
struct IidOf;

// The interface an interface derives from, so that QueryInterface answers the
// whole chain (IStream also answers ISequentialStream, a dual interface
// answers IDispatch).
template <class Interface>
struct ParentOf {
  using type = void;
};

}  // namespace zx

#define ZX_DECLARE_IID(Interface, iidValue)          \
  template <>                                        \
  struct zx::IidOf<Interface> {                      \
    static const IID& Get() { return iidValue; }     \
  }

#define ZX_DECLARE_PARENT(Interface, Parent) \
  template <>                                \
  struct zx::ParentOf<Interface> {           \
    using type = Parent;                     \
  }

ZX_DECLARE_IID(IUnknown, IID_IUnknown);
ZX_DECLARE_IID(IDispatch, IID_IDispatch);
ZX_DECLARE_IID(IClassFactory, IID_IClassFactory);
ZX_DECLARE_PARENT(IDispatch, IUnknown);
ZX_DECLARE_PARENT(IClassFactory, IUnknown);
ZX_DECLARE_IID(ISequentialStream, IID_ISequentialStream);
ZX_DECLARE_IID(IStream, IID_IStream);
ZX_DECLARE_IID(IStorage, IID_IStorage);
ZX_DECLARE_IID(IEnumSTATSTG, IID_IEnumSTATSTG);
ZX_DECLARE_PARENT(ISequentialStream, IUnknown);
ZX_DECLARE_PARENT(IStream, ISequentialStream);
ZX_DECLARE_PARENT(IStorage, IUnknown);
ZX_DECLARE_PARENT(IEnumSTATSTG, IUnknown);
