#include "engine/dictionary.h"

#include <cstring>

#include "engine/journal.h"
#include "platform/activation.h"

namespace zx::engine {

HRESULT Dictionary::QueryInterface(REFIID riid, void** ppv) {
  const HRESULT status = ComObject::QueryInterface(riid, ppv);
  Journal("query " + platform::GuidText(riid) + (SUCCEEDED(status) ? " ok" : " refused"));
  return status;
}

ULONG Dictionary::Release() {
  // Logged before the object may go: the journal outlives it.
  const ULONG left = ComObject::Release();
  if (left == 0) Journal("release dictionary");
  return left;
}

HRESULT Dictionary::Select(LONG what) {
  Journal("select " + std::to_string(what));
  if (what != kSelectInformation) return E_INVALIDARG;
  selected_ = what;
  return S_OK;
}

HRESULT Dictionary::GetInfo(BYTE* block) {
  Journal("info");
  if (!block) return E_POINTER;
  if (selected_ != kSelectInformation) return E_UNEXPECTED;
  GenDictContents contents;
  const HRESULT status = ParseGenDict(text_, &contents);
  if (FAILED(status)) return status;
  std::memset(block, 0, kInfoBlockSize);
  block[0] = static_cast<BYTE>(kFormatVersion & 0xFF);
  block[1] = static_cast<BYTE>(kFormatVersion >> 8);
  for (int i = 0; i < 4; ++i) block[2 + i] = static_cast<BYTE>(contents.entries >> (8 * i));
  std::memcpy(block + kInfoTitleOffset, contents.title.c_str(), contents.title.size() + 1);
  return S_OK;
}

HRESULT Dictionary::SetLicence(LONG number) {
  Journal("licence " + std::to_string(number));
  // Licence numbers are not negative; a client that passes one learns it
  // here, and the dictionary stays usable.
  if (number < 0) return E_INVALIDARG;
  licence_ = number;
  return S_OK;
}

}  // namespace zx::engine
