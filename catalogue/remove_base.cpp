// Removing a base: its registry keys first, then it leaves the catalogue,
// then its folder, when nothing else uses that folder.
#include "catalogue/folder_guard.h"
#include "catalogue/removing.h"
#include "catalogue/write_status.h"
#include "platform/strings.h"
#include "platform/variant.h"

namespace zx::catalogue {

long RemovablePosition(const Catalogue& catalogue, long position) {
  if (catalogue.CheckPosition(position) <= 0) return -1;  // out of range, or the system base
  if (catalogue.bases[static_cast<std::size_t>(position)].lockState != 0) return -1;
  return position;
}

long RemovableByName(const Catalogue& catalogue, const std::string& name) {
  for (std::size_t at = 1; at < catalogue.bases.size(); ++at) {
    const BaseRecord& base = catalogue.bases[at];
    if (base.lockState == 0 && platform::EqualNoCase(base.name, name)) return static_cast<long>(at);
  }
  return -1;
}

HRESULT RemoveBase(Catalogue& catalogue, const VARIANT* selector) {
  Variant normalized;
  const HRESULT status = NormalizeSelector(selector, normalized.Get());
  if (FAILED(status)) return status;
  long position = -1;
  switch (normalized->vt) {
    case VT_I2:
      position = RemovablePosition(catalogue, normalized->iVal);
      break;
    case VT_I4:
      position = RemovablePosition(catalogue, normalized->lVal);
      break;
    case VT_BSTR:
      position = RemovableByName(catalogue, platform::FromBstr(normalized->bstrVal));
      break;
    default:
      return E_INVALIDARG;
  }
  if (position < 0) return E_INVALIDARG;

  const BaseRecord removed = catalogue.bases[static_cast<std::size_t>(position)];
  if (!removed.regKey.empty()) {
    const HRESULT keys = DeleteBaseKeys(catalogue.Registry(), removed);
    if (FAILED(keys)) return keys;
  }
  catalogue.bases.Remove(static_cast<std::size_t>(position));

  // A folder that is not the base's own (the system's, another base's, a
  // drive's root) stays; the base itself is gone as asked.
  if (removed.basePath.empty() || !MayDeleteFolder(catalogue, removed.basePath, std::string())) return S_OK;
  platform::FileSystem& files = catalogue.Files();
  const LONG failure = DeleteFolderTree(files, removed.basePath);
  files.RemoveFolder(removed.basePath);
  return FromWin32(failure);
}

}  // namespace zx::catalogue
