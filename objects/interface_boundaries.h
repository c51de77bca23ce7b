// The boundary layers (platform/com_boundary.h) of the component's dual
// interfaces, the events' and the progress one its clients implement: every
// member, the IDispatch ones included, runs through Guard.
#pragma once

#include "objects/dual_interface.h"
#include "objects/interfaces.h"
#include "platform/com_boundary.h"
#include "platform/platform_boundaries.h"

namespace zx {

// The flag and the Boundary specialization below belong together: one says that a layer exists for
// this interface, the other is that layer. Both must be seen before code first uses them for this
// interface, since C++ does not allow a specialization to follow a use that would have
// instantiated the general template.
template <>
inline constexpr bool kHasBoundary<DualInterface<IZexEDBases>> = true;
// Chosen by the second template argument, while Base stays open, so one layer fits whatever class
// implements IZexEDBases. A member added to that interface needs a forwarder here too: without one
// the code still compiles once Base implements the member, but calls reach it without Guard.
template <class Base>
class Boundary<Base, DualInterface<IZexEDBases>> : public DispatchBoundary<Base> {
 public:
  using DispatchBoundary<Base>::DispatchBoundary;
  HRESULT STDMETHODCALLTYPE get_Count(SHORT* pVal) final {
    return Guard([&] { return Base::get_Count(pVal); });
  }
  // vtBase is handed on as a plain structure copy: no VariantCopy is made here, so a string or
  // object inside it still belongs to the caller.
  HRESULT STDMETHODCALLTYPE get_Base(VARIANT vtBase, IUnknown** pVal) final {
    return Guard([&] { return Base::get_Base(vtBase, pVal); });
  }
  HRESULT STDMETHODCALLTYPE AddBase(BSTR Name, LONG Public, IUnknown** pBase) final {
    return Guard([&] { return Base::AddBase(Name, Public, pBase); });
  }
  HRESULT STDMETHODCALLTYPE RemoveBase(VARIANT vtBase) final {
    return Guard([&] { return Base::RemoveBase(vtBase); });
  }
  // pProgress is passed on untouched, null included; what a missing progress object means is for
  // Base to decide.
  HRESULT STDMETHODCALLTYPE SaveArchive(VARIANT vtBase, BSTR Path, IUnknown* pProgress) final {
    return Guard([&] { return Base::SaveArchive(vtBase, Path, pProgress); });
  }
  HRESULT STDMETHODCALLTYPE LoadArchive(BSTR Path, LONG Public, IUnknown* pProgress) final {
    return Guard([&] { return Base::LoadArchive(Path, Public, pProgress); });
  }
  HRESULT STDMETHODCALLTYPE SaveBaseInStorage(VARIANT vtBase, IUnknown* pStorage, IUnknown* pProgress) final {
    return Guard([&] { return Base::SaveBaseInStorage(vtBase, pStorage, pProgress); });
  }
  HRESULT STDMETHODCALLTYPE LoadBaseFromStorage(IUnknown* pStorage, IUnknown* pProgress) final {
    return Guard([&] { return Base::LoadBaseFromStorage(pStorage, pProgress); });
  }
  HRESULT STDMETHODCALLTYPE LockBase(VARIANT vtBase, tagLOCKSTATE Lock) final {
    return Guard([&] { return Base::LockBase(vtBase, Lock); });
  }
  HRESULT STDMETHODCALLTYPE UnlockBase(VARIANT vtBase) final {
    return Guard([&] { return Base::UnlockBase(vtBase); });
  }
  HRESULT STDMETHODCALLTYPE SetEditMode(BSTR User, LONG EditMode) final {
    return Guard([&] { return Base::SetEditMode(User, EditMode); });
  }
  HRESULT STDMETHODCALLTYPE AddAllBases() final {
    return Guard([&] { return Base::AddAllBases(); });
  }
  HRESULT STDMETHODCALLTYPE LoadBaseFromStorage2(IUnknown* pStorage, BSTR User, LONG nPublic,
                                                 IUnknown* pProgress) final {
    return Guard([&] { return Base::LoadBaseFromStorage2(pStorage, User, nPublic, pProgress); });
  }
  HRESULT STDMETHODCALLTYPE LoadUserBases(BSTR User) final {
    return Guard([&] { return Base::LoadUserBases(User); });
  }
};

template <>
inline constexpr bool kHasBoundary<DualInterface<IEDBase>> = true;
// get_Count and LockBase exist in IZexEDBases too, but LockBase takes no vtBase here, so the two
// layers cannot simply share their forwarders.
template <class Base>
class Boundary<Base, DualInterface<IEDBase>> : public DispatchBoundary<Base> {
 public:
  using DispatchBoundary<Base>::DispatchBoundary;
  HRESULT STDMETHODCALLTYPE get_Direction(VARIANT vtDir, IUnknown** pVal) final {
    return Guard([&] { return Base::get_Direction(vtDir, pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Count(SHORT* pVal) final {
    return Guard([&] { return Base::get_Count(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) final {
    return Guard([&] { return Base::get_Name(pVal); });
  }
  // Reading and writing a property are two virtual members, so each has a forwarder of its own;
  // guarding get_Name does nothing for put_Name.
  HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) final {
    return Guard([&] { return Base::put_Name(newVal); });
  }
  HRESULT STDMETHODCALLTYPE AddDirection(LONG nDirID, BSTR GenDict, LONG nLicNumb, IUnknown** pDir) final {
    return Guard([&] { return Base::AddDirection(nDirID, GenDict, nLicNumb, pDir); });
  }
  HRESULT STDMETHODCALLTYPE RemoveDirection(LONG nDirID) final {
    return Guard([&] { return Base::RemoveDirection(nDirID); });
  }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* pVal) final {
    return Guard([&] { return Base::get_Path(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_RegKey(BSTR* pVal) final {
    return Guard([&] { return Base::get_RegKey(pVal); });
  }
  HRESULT STDMETHODCALLTYPE LockBase(tagLOCKSTATE Lock) final {
    return Guard([&] { return Base::LockBase(Lock); });
  }
  HRESULT STDMETHODCALLTYPE UnlockBase() final {
    return Guard([&] { return Base::UnlockBase(); });
  }
  HRESULT STDMETHODCALLTYPE get_Locked(SHORT* pVal) final {
    return Guard([&] { return Base::get_Locked(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Default(SHORT* pVal) final {
    return Guard([&] { return Base::get_Default(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Public(LONG* pVal) final {
    return Guard([&] { return Base::get_Public(pVal); });
  }
  HRESULT STDMETHODCALLTYPE put_Public(LONG newVal) final {
    return Guard([&] { return Base::put_Public(newVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Owner(BSTR* pVal) final {
    return Guard([&] { return Base::get_Owner(pVal); });
  }
};

template <>
inline constexpr bool kHasBoundary<DualInterface<IEDBaseDirection>> = true;
// get_Name, get_Path and get_RegKey repeat those of the IEDBase layer because each layer overrides
// the slots of its own interface; what the three layers share is the IDispatch half in
// DispatchBoundary.
template <class Base>
class Boundary<Base, DualInterface<IEDBaseDirection>> : public DispatchBoundary<Base> {
 public:
  using DispatchBoundary<Base>::DispatchBoundary;
  HRESULT STDMETHODCALLTYPE get_DirID(LONG* pVal) final {
    return Guard([&] { return Base::get_DirID(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) final {
    return Guard([&] { return Base::get_Name(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* pVal) final {
    return Guard([&] { return Base::get_Path(pVal); });
  }
  HRESULT STDMETHODCALLTYPE get_RegKey(BSTR* pVal) final {
    return Guard([&] { return Base::get_RegKey(pVal); });
  }
  HRESULT STDMETHODCALLTYPE GetGenDict(BSTR* pVal) final {
    return Guard([&] { return Base::GetGenDict(pVal); });
  }
  HRESULT STDMETHODCALLTYPE SetGenDict(BSTR GenDict, LONG nLicNumb) final {
    return Guard([&] { return Base::SetGenDict(GenDict, nLicNumb); });
  }
  HRESULT STDMETHODCALLTYPE get_NeedRebuild(LONG* pVal) final {
    return Guard([&] { return Base::get_NeedRebuild(pVal); });
  }
  HRESULT STDMETHODCALLTYPE put_NeedRebuild(LONG newVal) final {
    return Guard([&] { return Base::put_NeedRebuild(newVal); });
  }
};

template <>
inline constexpr bool kHasBoundary<DualInterface<DZexEDBasesEvents>> = true;
template <class Base>
class Boundary<Base, DualInterface<DZexEDBasesEvents>> : public DispatchBoundary<Base> {
 public:
  using DispatchBoundary<Base>::DispatchBoundary;
  HRESULT STDMETHODCALLTYPE LockBase(SHORT base, SHORT lock) final {
    return Guard([&] { return Base::LockBase(base, lock); });
  }
  HRESULT STDMETHODCALLTYPE UnlockBase(SHORT base) final {
    return Guard([&] { return Base::UnlockBase(base); });
  }
};

template <>
inline constexpr bool kHasBoundary<IZexEDProgress> = true;
template <class Base>
class Boundary<Base, IZexEDProgress> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE OnProgress(LONG Progress, LONG MaxProgress, LONG* Stop) final {
    return Guard([&] { return Base::OnProgress(Progress, MaxProgress, Stop); });
  }
};

}  // namespace zx
