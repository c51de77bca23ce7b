// The boundary layers (platform/com_boundary.h) of the platform's interfaces
// that the component's objects implement: dispatch, and the storages,
// streams and their element lists of compound files; and the shape the
// enumerators' layers share.
#pragma once

#include "platform/com.h"
#include "platform/com_boundary.h"

namespace zx {

// The IDispatch half, shared by the layers of the dual interfaces.
template <class Base>
class DispatchBoundary : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) final {
    return Guard([&] { return Base::GetTypeInfoCount(count); });
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) final {
    return Guard([&] { return Base::GetTypeInfo(index, locale, info); });
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) final {
    return Guard([&] { return Base::GetIDsOfNames(riid, names, count, locale, ids); });
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) final {
    return Guard([&] { return Base::Invoke(member, riid, locale, flags, params, result, exception, argError); });
  }
};

template <>
inline constexpr bool kHasBoundary<IDispatch> = true;
template <class Base>
class Boundary<Base, IDispatch> : public DispatchBoundary<Base> {
 public:
  using DispatchBoundary<Base>::DispatchBoundary;
};

template <>
inline constexpr bool kHasBoundary<IStorage> = true;
template <class Base>
class Boundary<Base, IStorage> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                         IStream** ppstm) final {
    return Guard([&] { return Base::CreateStream(pwcsName, grfMode, reserved1, reserved2, ppstm); });
  }
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                                       IStream** ppstm) final {
    return Guard([&] { return Base::OpenStream(pwcsName, reserved1, grfMode, reserved2, ppstm); });
  }
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                          IStorage** ppstg) final {
    return Guard([&] { return Base::CreateStorage(pwcsName, grfMode, reserved1, reserved2, ppstg); });
  }
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                        SNB snbExclude, DWORD reserved, IStorage** ppstg) final {
    return Guard([&] { return Base::OpenStorage(pwcsName, pstgPriority, grfMode, snbExclude, reserved, ppstg); });
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                   IStorage* pstgDest) final {
    return Guard([&] { return Base::CopyTo(ciidExclude, rgiidExclude, snbExclude, pstgDest); });
  }
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                                          DWORD grfFlags) final {
    return Guard([&] { return Base::MoveElementTo(pwcsName, pstgDest, pwcsNewName, grfFlags); });
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) final {
    return Guard([&] { return Base::Commit(grfCommitFlags); });
  }
  HRESULT STDMETHODCALLTYPE Revert() final {
    return Guard([&] { return Base::Revert(); });
  }
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                         IEnumSTATSTG** ppenum) final {
    return Guard([&] { return Base::EnumElements(reserved1, reserved2, reserved3, ppenum); });
  }
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* pwcsName) final {
    return Guard([&] { return Base::DestroyElement(pwcsName); });
  }
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) final {
    return Guard([&] { return Base::RenameElement(pwcsOldName, pwcsNewName); });
  }
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                                            const FILETIME* pmtime) final {
    return Guard([&] { return Base::SetElementTimes(pwcsName, pctime, patime, pmtime); });
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) final {
    return Guard([&] { return Base::SetClass(clsid); });
  }
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD grfStateBits, DWORD grfMask) final {
    return Guard([&] { return Base::SetStateBits(grfStateBits, grfMask); });
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) final {
    return Guard([&] { return Base::Stat(pstatstg, grfStatFlag); });
  }
};

template <>
inline constexpr bool kHasBoundary<IStream> = true;
template <class Base>
class Boundary<Base, IStream> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) final {
    return Guard([&] { return Base::Read(pv, cb, pcbRead); });
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) final {
    return Guard([&] { return Base::Write(pv, cb, pcbWritten); });
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) final {
    return Guard([&] { return Base::Seek(dlibMove, dwOrigin, plibNewPosition); });
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) final {
    return Guard([&] { return Base::SetSize(libNewSize); });
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) final {
    return Guard([&] { return Base::CopyTo(pstm, cb, pcbRead, pcbWritten); });
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) final {
    return Guard([&] { return Base::Commit(grfCommitFlags); });
  }
  HRESULT STDMETHODCALLTYPE Revert() final {
    return Guard([&] { return Base::Revert(); });
  }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) final {
    return Guard([&] { return Base::LockRegion(libOffset, cb, dwLockType); });
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) final {
    return Guard([&] { return Base::UnlockRegion(libOffset, cb, dwLockType); });
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) final {
    return Guard([&] { return Base::Stat(pstatstg, grfStatFlag); });
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) final {
    return Guard([&] { return Base::Clone(ppstm); });
  }
};

// The enumerators have the same members over different elements.
template <class Base, class Interface, class Element>
class EnumeratorBoundary : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* out, ULONG* fetched) final {
    return Guard([&] { return Base::Next(count, out, fetched); });
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) final {
    return Guard([&] { return Base::Skip(count); });
  }
  HRESULT STDMETHODCALLTYPE Reset() final {
    return Guard([&] { return Base::Reset(); });
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** out) final {
    return Guard([&] { return Base::Clone(out); });
  }
};

template <>
inline constexpr bool kHasBoundary<IEnumSTATSTG> = true;
template <class Base>
class Boundary<Base, IEnumSTATSTG> : public EnumeratorBoundary<Base, IEnumSTATSTG, STATSTG> {
 public:
  using EnumeratorBoundary<Base, IEnumSTATSTG, STATSTG>::EnumeratorBoundary;
};

}  // namespace zx
