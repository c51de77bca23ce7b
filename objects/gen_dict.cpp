#include "objects/gen_dict.h"

#include <new>
#include <vector>

#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "objects/engine_failure.h"
#include "objects/flex_file.h"
#include "objects/open_with_engine.h"
#include "platform/activation.h"

namespace zx::objects {

HRESULT OpenDirectionKey(const catalogue::BaseRecord& base, const std::string& regKey,
                         catalogue::RegistryKey& baseKey, catalogue::RegistryKey& key) {
  const HRESULT opened = catalogue::OpenRegisteredBase(base, baseKey);
  if (FAILED(opened)) return opened;
  const HRESULT found = catalogue::OpenBelowBase(baseKey, catalogue::RegisteredKeyPath(base), regKey, key);
  // The direction was removed by another program.
  return found == catalogue::FromWin32(ERROR_FILE_NOT_FOUND) ? catalogue::kBaseNotRegistered : found;
}

HRESULT InstallDirectionFiles(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& base,
                              const catalogue::BaseRecord& systemRecord, catalogue::DirectionRecord& direction,
                              const std::string& source, LONG nLicNumb) {
  using catalogue::FromWin32;
  platform::FileSystem& files = catalogue.Files();
  // An existing folder is fine.
  if (!files.MakeFolder(direction.path)) {
    const DWORD error = files.LastError();
    if (!files.FolderExists(direction.path)) return FromWin32(static_cast<LONG>(error));
  }
  platform::FreeUnusedLibraries();
  if (!source.empty()) {
    try {
      // The new direction's path ends with a backslash.
      const std::string target = direction.path + "gendict." + direction.prefix;
      // A file already there stays; the engine then opens that one, and a
      // file that could not be copied makes the engine fail.
      files.CopyOneFile(source, target, true);
      direction.genDict = OpenWithEngine(target, nLicNumb);
      catalogue::RegistryKey baseKey(catalogue.Registry());
      catalogue::RegistryKey key(catalogue.Registry());
      const HRESULT opened = OpenDirectionKey(base, direction.regKey, baseKey, key);
      if (FAILED(opened)) return opened;
      direction.needRebuild = 1;
      if (!key.WriteString(catalogue::layout::kGenDict, direction.genDict) ||
          !key.WriteNumber(catalogue::layout::kNeedRebuild, 1))
        return FromWin32(key.LastError());
    } catch (...) {
      return StatusOfEngineWork();
    }
  }
  platform::FreeUnusedLibraries();
  return FromWin32(CopyFlexFile(files, systemRecord, direction));
}

}  // namespace zx::objects
