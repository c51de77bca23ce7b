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

#include <bit>
#include <cstddef>
#include <cstdint>

// The binary layout that clients and the dictionary engine rely on: the
// Windows ABI of the build's bitness (64-bit on Linux and in the x64 build,
// 32-bit in the x86 one). The platform's headers and ours are held to the
// same facts.
static_assert(std::endian::native == std::endian::little, "values overlap as on Windows");
static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(SHORT) == 2 && sizeof(USHORT) == 2);
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(LONGLONG) == 8 && sizeof(ULONGLONG) == 8);
static_assert(static_cast<LONG>(-1) < 0 && static_cast<SHORT>(-1) < 0, "LONG and SHORT are signed");
static_assert(sizeof(HRESULT) == 4 && static_cast<HRESULT>(E_FAIL) < 0, "failures are negative");
static_assert(static_cast<std::uint32_t>(E_NOINTERFACE) == 0x80004002u);
static_assert(sizeof(OLECHAR) == 2 && sizeof(BSTR) == sizeof(void*));
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(void*) == 4);
#else
static_assert(sizeof(void*) == 8);
#endif
static_assert(sizeof(VARTYPE) == 2 && sizeof(VARIANT_BOOL) == 2);
static_assert(sizeof(DATE) == 8 && sizeof(CY) == 8 && sizeof(DECIMAL) == 16);
static_assert(sizeof(HKEY) == sizeof(void*));
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 &&
              offsetof(GUID, Data4) == 8);
// A VARIANT is 24 bytes (16 in the 32-bit build): the type and three
// reserved words, then every value at byte 8 whatever its width; a DECIMAL
// fills the whole variant, its first word being the type.
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*));
static_assert(offsetof(VARIANT, wReserved1) == 2 && offsetof(VARIANT, wReserved3) == 6);
static_assert(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, llVal) == 8 && offsetof(VARIANT, iVal) == 8 &&
              offsetof(VARIANT, boolVal) == 8 && offsetof(VARIANT, dblVal) == 8 &&
              offsetof(VARIANT, bstrVal) == 8 && offsetof(VARIANT, punkVal) == 8 &&
              offsetof(VARIANT, byref) == 8 && offsetof(VARIANT, pvarVal) == 8);
static_assert(offsetof(VARIANT, decVal) == 0 && offsetof(DECIMAL, scale) == 2 && offsetof(DECIMAL, Hi32) == 4 &&
              offsetof(DECIMAL, Lo64) == 8);
static_assert(sizeof(DISPPARAMS) == 2 * sizeof(void*) + 8 && sizeof(EXCEPINFO) == 8 * sizeof(void*));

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
