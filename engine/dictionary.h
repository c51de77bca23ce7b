// An opened general dictionary: what the opener's slot 3 hands out.
#pragma once

#include <string>

#include "engine_contract/engine_interfaces.h"
#include "engine/engine_boundaries.h"
#include "engine/gendict_format.h"
#include "platform/com_object.h"

namespace zx::engine {

// Holds the whole text of the file and parses it again at each GetInfo, so a malformed title or
// entry is reported there and not at construction. A client has to call Select(kSelectInformation)
// first; until then GetInfo fills nothing.
class Dictionary : public ComObject<Dictionary, IGenDictionary> {
 public:
  explicit Dictionary(std::string text) : text_(std::move(text)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  // Writes its journal line only when the count reaches zero, and works from the returned count
  // alone, because the object may already be destroyed by then.
  ULONG STDMETHODCALLTYPE Release() override;

  // The reserved slots are pure in IGenDictionary, so the class needs a body for each to be
  // instantiable. Unlike the named calls, they leave no journal line.
  HRESULT STDMETHODCALLTYPE ReservedSlot3() override { return E_NOTIMPL; }
  // Any other selector gives E_INVALIDARG and leaves an earlier selection in force.
  HRESULT STDMETHODCALLTYPE Select(LONG what) override;
  HRESULT STDMETHODCALLTYPE ReservedSlot5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot8() override { return E_NOTIMPL; }
  // The block needs room for kInfoBlockSize bytes and is written only after parsing has succeeded.
  // The entry count goes in low byte first: 300 entries put 0x2C, 0x01, 0, 0 into bytes 2 to 5.
  HRESULT STDMETHODCALLTYPE GetInfo(BYTE* block) override;
  HRESULT STDMETHODCALLTYPE ReservedSlot10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot13() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot14() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot22() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot24() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot25() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot26() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot27() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot28() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedSlot29() override { return E_NOTIMPL; }
  // Zero is accepted; a negative number leaves licence_ unchanged.
  HRESULT STDMETHODCALLTYPE SetLicence(LONG number) override;

 private:
  std::string text_;
  // Starts at 0, which differs from kSelectInformation, so a new object counts as not yet
  // selected.
  LONG selected_ = 0;
  LONG licence_ = 0;
};

}  // namespace zx::engine
