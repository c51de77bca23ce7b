#include "objects/gen_dict.h"

#include <new>
#include <vector>

#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "objects/engine_failure.h"
#include "objects/flex_file.h"
#include "objects/open_with_engine.h"
#include "platform/activation.h"

namespace zx::objects {

HRESULT InstallDirectionFiles(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& base,
                              const catalogue::BaseRecord& systemRecord, catalogue::DirectionRecord& direction,
                              const std::string& source, LONG nLicNumb) {
  platform::FileSystem& files = catalogue.Files();
  // An existing folder is fine; a failure shows later, if at all.
  files.MakeFolder(direction.path);
  platform::FreeUnusedLibraries();
  if (!source.empty()) {
    try {
      // The new direction's path ends with a backslash.
      const std::string target = direction.path + "gendict." + direction.prefix;
      // A file already there stays; the engine then opens that one.
      files.CopyOneFile(source, target, true);
      direction.genDict = OpenWithEngine(target, nLicNumb);
      catalogue::RegistryKey key(catalogue.Registry());
      key.Open(BaseRoot(base), direction.regKey, KEY_ALL_ACCESS);
      key.WriteString(catalogue::layout::kGenDict, direction.genDict);
      direction.needRebuild = 1;
      key.WriteNumber(catalogue::layout::kNeedRebuild, 1);
      key.Close();
    } catch (const EngineFailure&) {
      return E_FAIL;
    } catch (const std::bad_alloc&) {
      return E_FAIL;
    }
  }
  platform::FreeUnusedLibraries();
  CopyFlexFile(files, systemRecord, direction);
  return S_OK;
}

}  // namespace zx::objects
