#include "objects/clone_direction.h"

#include <vector>

#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "objects/gen_dict.h"

namespace zx::objects {

const catalogue::DirectionRecord* SystemDirection(const catalogue::BaseRecord& systemRecord, std::int32_t dirId) {
  for (const catalogue::DirectionRecord& direction : systemRecord.directions)
    if (direction.dirId == dirId) return &direction;
  return nullptr;
}

void CloneSystemDirection(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                          const catalogue::DirectionRecord& source, catalogue::DirectionRecord& direction) {
  // The subkey name the system base uses, with the backslash before it.
  const std::size_t lastSeparator = source.regKey.rfind('\\');
  const std::string tail =
      lastSeparator == std::string::npos ? "\\" + source.regKey : source.regKey.substr(lastSeparator);
  const std::string target = record.regKey + tail;
  const HKEY root = BaseRoot(record);
  catalogue::CopyKeyTree(source.regKey, HKEY_LOCAL_MACHINE, &target, root, catalogue.Registry());

  catalogue::RegistryKey key(catalogue.Registry());
  key.Open(root, target, KEY_ALL_ACCESS);
  direction.genDict = key.ReadString(catalogue::layout::kGenDict, "");
  direction.name = key.ReadString(catalogue::layout::kName, "");
  direction.prefix = key.ReadString(catalogue::layout::kPrefix, "");
  direction.path = catalogue::DirectionPath(record.basePath, direction.prefix);
  key.WriteString(catalogue::layout::kBasePath, direction.path);
  direction.regKey = target;
  // In the record only: the registry gets "NeedRebuild" with a general
  // dictionary.
  direction.needRebuild = 1;
  key.Close();
}

void EmptyFolder(platform::FileSystem& files, const std::string& folder) {
  for (const platform::FolderEntry& entry : files.ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isFolder) {
      EmptyFolder(files, entry.fullPath);
      // Emptied subfolders go too, so that the direction's own folder can be
      // removed after it.
      files.RemoveFolder(entry.fullPath);
    } else {
      files.RemoveFile(entry.fullPath);
    }
  }
}

}  // namespace zx::objects
