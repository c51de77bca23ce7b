// The automation interfaces of the component, in the member order of the
// type library: after the three IUnknown and four IDispatch slots, each
// member in the order its dispatch identifier gives, a property's read
// before its write.
#pragma once

#include "platform/com.h"

namespace zx {

// {439EA9C9-5EF4-4F6F-800D-754FE33D6EB7}
inline constexpr IID IID_IZexEDBases = {0x439EA9C9, 0x5EF4, 0x4F6F, {0x80, 0x0D, 0x75, 0x4F, 0xE3, 0x3D, 0x6E, 0xB7}};
// {17B4539A-0420-44C7-BA6B-61DEE37928C3}
inline constexpr IID IID_IEDBase = {0x17B4539A, 0x0420, 0x44C7, {0xBA, 0x6B, 0x61, 0xDE, 0xE3, 0x79, 0x28, 0xC3}};
// {CBAB7CFA-AF98-4999-B5DF-379E6F3314C4}
inline constexpr IID IID_IEDBaseDirection = {0xCBAB7CFA, 0xAF98, 0x4999,
                                             {0xB5, 0xDF, 0x37, 0x9E, 0x6F, 0x33, 0x14, 0xC4}};
// {4A90055B-AF99-4CC3-803D-58B0BD92847A}
inline constexpr IID IID_DZexEDBasesEvents = {0x4A90055B, 0xAF99, 0x4CC3,
                                              {0x80, 0x3D, 0x58, 0xB0, 0xBD, 0x92, 0x84, 0x7A}};
// {70255BA9-2682-4DBC-9A9A-3BAF53B857FC}
inline constexpr IID IID_IZexEDProgress = {0x70255BA9, 0x2682, 0x4DBC, {0x9A, 0x9A, 0x3B, 0xAF, 0x53, 0xB8, 0x57, 0xFC}};

// {5594913E-28DA-47B3-AD2E-7EF78DF82AB2}
inline constexpr CLSID CLSID_ZexEDBases = {0x5594913E, 0x28DA, 0x47B3,
                                           {0xAD, 0x2E, 0x7E, 0xF7, 0x8D, 0xF8, 0x2A, 0xB2}};
// {A1DD44D9-8582-4E46-BF9B-8C0DFBC93EDC}
inline constexpr CLSID CLSID_EDBase = {0xA1DD44D9, 0x8582, 0x4E46, {0xBF, 0x9B, 0x8C, 0x0D, 0xFB, 0xC9, 0x3E, 0xDC}};
// {918795F9-7C72-4E35-B35A-B4754CA70D36}
inline constexpr CLSID CLSID_EDBaseDirection = {0x918795F9, 0x7C72, 0x4E35,
                                                {0xB3, 0x5A, 0xB4, 0x75, 0x4C, 0xA7, 0x0D, 0x36}};
// {76D710D1-4666-4506-B09F-5ADCA3445E89}
inline constexpr GUID LIBID_ZEXEDBASELib = {0x76D710D1, 0x4666, 0x4506,
                                            {0xB0, 0x9F, 0x5A, 0xDC, 0xA3, 0x44, 0x5E, 0x89}};

// A lock is any 32-bit value a client passes, the two names among them: the
// fixed type makes every such value one of the enumeration's own.
enum tagLOCKSTATE : LONG { LOCKSTATE_READ = 1, LOCKSTATE_WRITE = 2 };

// Clients bound early call by slot, so the order is part of the contract: a member moved or
// inserted shifts those after it. The seven inherited slots are numbered 0 to 6, so the member
// with identifier n sits in slot n + 6 here: get_Count (1) in slot 7, LoadUserBases (14) in slot
// 20.
struct IZexEDBases : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Count(SHORT* pVal) = 0;
  // pVal is typed as IUnknown, so a client asks the object through QueryInterface for the
  // interface it wants and, by the COM rules, releases what it got.
  virtual HRESULT STDMETHODCALLTYPE get_Base(VARIANT vtBase, IUnknown** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddBase(BSTR Name, LONG Public, IUnknown** pBase) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveBase(VARIANT vtBase) = 0;
  // pProgress is a plain IUnknown as well: OnProgress can be called only after the object has been
  // asked for IZexEDProgress.
  virtual HRESULT STDMETHODCALLTYPE SaveArchive(VARIANT vtBase, BSTR Path, IUnknown* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadArchive(BSTR Path, LONG Public, IUnknown* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveBaseInStorage(VARIANT vtBase, IUnknown* pStorage, IUnknown* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadBaseFromStorage(IUnknown* pStorage, IUnknown* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockBase(VARIANT vtBase, tagLOCKSTATE Lock) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBase(VARIANT vtBase) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEditMode(BSTR User, LONG EditMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddAllBases() = 0;
  // A member with a slot of its own beside LoadBaseFromStorage: COM has no overloading by
  // parameters, so the wider parameter list needs another name.
  virtual HRESULT STDMETHODCALLTYPE LoadBaseFromStorage2(IUnknown* pStorage, BSTR User, LONG nPublic,
                                                         IUnknown* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadUserBases(BSTR User) = 0;
};

// Slots run ahead of identifiers here, because put_Name and put_Public take a slot but reuse their
// reader's identifier. get_Name (3) is slot 9, put_Name (3) slot 10 and AddDirection (4) slot 11;
// get_Owner (13) ends up in slot 21.
struct IEDBase : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Direction(VARIANT vtDir, IUnknown** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Count(SHORT* pVal) = 0;
  // By the COM rules a BSTR handed out belongs to the caller, who frees it with SysFreeString; one
  // passed in, as to put_Name, stays the caller's.
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddDirection(LONG nDirID, BSTR GenDict, LONG nLicNumb, IUnknown** pDir) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveDirection(LONG nDirID) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Path(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RegKey(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockBase(tagLOCKSTATE Lock) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBase() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Locked(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Default(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Public(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Public(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Owner(BSTR* pVal) = 0;
};

// put_NeedRebuild comes last, so slot n + 6 holds for the other members: get_NeedRebuild (7) is
// slot 13, and its writer takes slot 14.
struct IEDBaseDirection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_DirID(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Path(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RegKey(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGenDict(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGenDict(BSTR GenDict, LONG nLicNumb) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedRebuild(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedRebuild(LONG newVal) = 0;
};

// Implemented by clients: the lock events.
struct DZexEDBasesEvents : IDispatch {
  // Both arguments are 16 bits wide, while tagLOCKSTATE in the LockBase methods has 32, so a state
  // has to be narrowed to be sent as sLock.
  virtual HRESULT STDMETHODCALLTYPE LockBase(SHORT Base, SHORT sLock) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBase(SHORT Base) = 0;
};

// Implemented by clients: progress of saving and loading.
struct IZexEDProgress : IUnknown {
  // Stop is the one pointer here: the client can answer through it, while Progress and MaxProgress
  // only go in. The member is slot 3, since only IUnknown's three come before it.
  virtual HRESULT STDMETHODCALLTYPE OnProgress(LONG Progress, LONG MaxProgress, LONG* Stop) = 0;
};

}  // namespace zx

// These lines stand outside namespace zx, hence the qualified names. Each pairs an interface type
// with its own IID, and a wrong pairing would still compile if both names exist.
ZX_DECLARE_IID(zx::IZexEDBases, zx::IID_IZexEDBases);
ZX_DECLARE_IID(zx::IEDBase, zx::IID_IEDBase);
ZX_DECLARE_IID(zx::IEDBaseDirection, zx::IID_IEDBaseDirection);
ZX_DECLARE_IID(zx::DZexEDBasesEvents, zx::IID_DZexEDBasesEvents);
ZX_DECLARE_IID(zx::IZexEDProgress, zx::IID_IZexEDProgress);
// The parent named is the direct C++ base of the struct above; if that base changes, its line here
// has to change too.
ZX_DECLARE_PARENT(zx::IZexEDBases, IDispatch);
ZX_DECLARE_PARENT(zx::IEDBase, IDispatch);
ZX_DECLARE_PARENT(zx::IEDBaseDirection, IDispatch);
ZX_DECLARE_PARENT(zx::DZexEDBasesEvents, IDispatch);
ZX_DECLARE_PARENT(zx::IZexEDProgress, IUnknown);
