// The component's calling contract with a dictionary engine: the two
// interfaces it calls, slot by slot (slots 0 to 2 are IUnknown's). Only the
// slots the catalogue calls carry a meaning; the others keep the table's
// shape and answer E_NOTIMPL. An engine (the reference one in engine/ among
// them) implements them as declared here.
#pragma once

#include "engine_contract/engine_ids.h"
#include "platform/com.h"

namespace zx::engine {

// The class object's interface.
struct IGenDictOpener : IUnknown {
  // Slot 3: opens the general dictionary file at path (ANSI, zero-terminated)
  // and hands out an object answering IGenDictionary.
  virtual HRESULT STDMETHODCALLTYPE Open(const char* path, IUnknown** object) = 0;
};

// Size of the information block that slot 9 fills; the dictionary's title
// is the zero-terminated text at kInfoTitleOffset.
inline constexpr unsigned kInfoBlockSize = 224;
inline constexpr unsigned kInfoTitleOffset = 6;
// The selector that slot 4 takes: the dictionary's information.
inline constexpr LONG kSelectInformation = 19;

struct IGenDictionary : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot3() = 0;
  // Slot 4: chooses what the dictionary is opened for; only
  // kSelectInformation is known.
  virtual HRESULT STDMETHODCALLTYPE Select(LONG what) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot5() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot6() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot7() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot8() = 0;
  // Slot 9: fills the kInfoBlockSize-byte information block: bytes 0-1 the
  // format version, 2-5 the number of entries, from 6 the title.
  virtual HRESULT STDMETHODCALLTYPE GetInfo(BYTE* block) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot10() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot11() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot12() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot13() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot14() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot15() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot16() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot17() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot18() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot19() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot20() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot21() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot22() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot23() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot24() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot25() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot26() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot27() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot28() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReservedSlot29() = 0;
  // Slot 30: the licence number the dictionary is used under; E_INVALIDARG
  // for a negative one.
  virtual HRESULT STDMETHODCALLTYPE SetLicence(LONG number) = 0;
};

// The engine's own failures.
inline constexpr HRESULT kNotGenDict = static_cast<HRESULT>(0x80041001u);     // not a general dictionary file
inline constexpr HRESULT kBrokenGenDict = static_cast<HRESULT>(0x80041002u);  // a malformed title or entry

}  // namespace zx::engine

ZX_DECLARE_IID(zx::engine::IGenDictOpener, zx::engine::kOpenerInterface);
ZX_DECLARE_PARENT(zx::engine::IGenDictOpener, IUnknown);
ZX_DECLARE_IID(zx::engine::IGenDictionary, zx::engine::kDictionaryInterface);
ZX_DECLARE_PARENT(zx::engine::IGenDictionary, IUnknown);
