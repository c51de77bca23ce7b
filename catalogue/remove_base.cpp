// Removing a base: it leaves the catalogue first, then the disk, then the
// registry; once it has left, the call succeeds whatever stays behind.
#include "catalogue/removing.h"
#include "platform/strings.h"
#include "platform/variant.h"

namespace zx::catalogue {
namespace {

void TakeOut(Catalogue& catalogue, std::size_t position, BaseRecord& removed) {
  removed = catalogue.bases[position];
  catalogue.bases.Remove(position);
}

}  // namespace

bool RemovePosition(Catalogue& catalogue, long position, BaseRecord& removed) {
  if (catalogue.CheckPosition(position) <= 0) return false;  // out of range, or the system base
  const std::size_t at = static_cast<std::size_t>(position);
  if (catalogue.bases[at].lockState != 0) return false;
  TakeOut(catalogue, at, removed);
  return true;
}

bool RemoveByName(Catalogue& catalogue, const std::string& name, BaseRecord& removed) {
  for (std::size_t at = 1; at < catalogue.bases.size(); ++at) {
    const BaseRecord& base = catalogue.bases[at];
    if (base.lockState != 0 || !platform::EqualNoCase(base.name, name)) continue;
    TakeOut(catalogue, at, removed);
    return true;
  }
  return false;
}

HRESULT RemoveBase(Catalogue& catalogue, const VARIANT* selector) {
  Variant normalized;
  const HRESULT status = NormalizeSelector(selector, normalized.Get());
  if (FAILED(status)) return status;
  BaseRecord removed;
  bool taken = false;
  switch (normalized->vt) {
    case VT_I2:
      taken = RemovePosition(catalogue, normalized->iVal, removed);
      break;
    case VT_I4:
      taken = RemovePosition(catalogue, normalized->lVal, removed);
      break;
    case VT_BSTR:
      taken = RemoveByName(catalogue, platform::FromBstr(normalized->bstrVal), removed);
      break;
    default:
      return E_INVALIDARG;
  }
  if (!taken) return E_INVALIDARG;

  if (!removed.basePath.empty()) {
    DeleteFolderTree(catalogue.Files(), removed.basePath);
    catalogue.Files().RemoveFolder(removed.basePath);
  }
  if (!removed.regKey.empty()) DeleteBaseKeys(catalogue.Registry(), removed);
  return S_OK;
}

}  // namespace zx::catalogue
