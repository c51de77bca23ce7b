// Replacing a direction's general dictionary, or taking it back to the
// default one.
#include <new>

#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "objects/direction_object.h"
#include "objects/engine_failure.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"
#include "objects/open_with_engine.h"
#include "platform/activation.h"
#include "platform/strings.h"

namespace zx::objects {

HRESULT DirectionObject::SetGenDict(BSTR GenDict, LONG nLicNumb) {
  const std::shared_ptr<catalogue::DirectionRecord> direction = direction_.Lock();
  const std::shared_ptr<catalogue::BaseRecord> base = baseRecord_.Lock();
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  if (!direction || !base || !catalogue) return kRecordGone;
  platform::FileSystem& files = catalogue->Files();

  platform::FreeUnusedLibraries();
  try {
    const std::string source = platform::FromBstr(GenDict);
    // Also right for a path without a final backslash.
    const std::string target = direction->path + "\\gendict." + direction->prefix;
    if (!source.empty()) {
      if (!files.CopyOneFile(source, target, false)) return E_FAIL;
      // On failure the copied file stays; the record and registry do not change.
      direction->genDict = OpenWithEngine(target, nLicNumb);
      direction->needRebuild = 1;
    } else {
      const std::string defaultFile = defaultDictFolder_ + direction->prefix + "\\gendict." + direction->prefix;
      files.CopyOneFile(defaultFile, target, false);
      direction->genDict = defaultGenDict_;
    }
  } catch (const EngineFailure&) {
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  platform::FreeUnusedLibraries();

  // Not reported when the key cannot be opened or written.
  catalogue::RegistryKey key(catalogue->Registry());
  key.Open(BaseRoot(*base), direction->regKey, KEY_ALL_ACCESS);
  key.WriteString(catalogue::layout::kGenDict, direction->genDict);
  key.WriteNumber(catalogue::layout::kNeedRebuild, direction->needRebuild);
  key.Close();
  return S_OK;
}

}  // namespace zx::objects
