#include "objects/clone_direction.h"

#include <vector>

#include "catalogue/folder_guard.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "platform/strings.h"

namespace zx::objects {
const catalogue::DirectionRecord* SystemDirection(const catalogue::BaseRecord& systemRecord, std::int32_t dirId) {
  for (const catalogue::DirectionRecord& direction : systemRecord.directions)
    if (direction.dirId == dirId) return &direction;
  return nullptr;
}

HRESULT CloneSystemDirection(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                             const catalogue::DirectionRecord& source, catalogue::DirectionRecord& direction) {
  using catalogue::FromWin32;
  namespace layout = catalogue::layout;
  platform::Registry& registry = catalogue.Registry();
  platform::FileSystem& files = catalogue.Files();
  // A base without a folder of its own would put the direction's folder at
  // the top of a drive.
  if (catalogue::FolderParts(record.basePath).size() < 2) return FromWin32(ERROR_PATH_NOT_FOUND);

  // The subkey name the system base uses.
  const std::size_t lastSeparator = source.regKey.rfind('\\');
  const std::string subkey = lastSeparator == std::string::npos ? source.regKey : source.regKey.substr(lastSeparator + 1);

  catalogue::RegistryKey baseKey(registry);
  HRESULT status = catalogue::OpenRegisteredBase(record, baseKey);
  if (FAILED(status)) return status;
  catalogue::RegistryKey directions(registry);
  status = record.isDefault != 0
               ? (directions.Open(baseKey.Handle(), "", KEY_ALL_ACCESS) ? S_OK : FromWin32(directions.LastError()))
               : catalogue::OpenBelowBase(baseKey, catalogue::RegisteredKeyPath(record), record.regKey, directions);
  if (FAILED(status)) return status;
  catalogue::RegistryKey systemKey(registry);
  if (!systemKey.Open(HKEY_LOCAL_MACHINE, source.regKey, KEY_READ)) return FromWin32(systemKey.LastError());

  // A key already there keeps its values, "Prefix" included.
  catalogue::RegistryKey target(registry);
  const bool existed = target.Open(directions.Handle(), subkey, KEY_ALL_ACCESS);
  if (!existed && target.LastError() != ERROR_FILE_NOT_FOUND) return FromWin32(target.LastError());
  const bool hasPrefix = existed && target.ValueExists(layout::kPrefix);
  direction.prefix = hasPrefix ? target.ReadString(layout::kPrefix, "") : systemKey.ReadString(layout::kPrefix, "");
  direction.path = catalogue::DirectionPath(record.basePath, direction.prefix);
  // A prefix that climbs out of the base's folder is not a folder name.
  if (!direction.prefix.empty() && !catalogue::StrictlyInside(direction.path, record.basePath))
    return FromWin32(ERROR_BAD_PATHNAME);

  const bool madeFolder = files.MakeFolder(direction.path);
  if (!madeFolder) {
    const DWORD error = files.LastError();
    if (!files.FolderExists(direction.path)) return FromWin32(static_cast<LONG>(error));
  }
  LONG failure = ERROR_SUCCESS;
  if (!existed && !target.Create(directions.Handle(), subkey, nullptr, 0, KEY_ALL_ACCESS, nullptr)) {
    failure = target.LastError();
  } else if (!target.WriteString(layout::kBasePath, direction.path)) {
    failure = target.LastError();
  } else {
    const catalogue::CopyException mark{std::string(), layout::kPrefix};
    catalogue::CopyKeyTree(source.regKey, HKEY_LOCAL_MACHINE, &subkey, directions.Handle(), registry, &failure,
                           &mark);
    direction.genDict = target.ReadString(layout::kGenDict, "");
    direction.name = target.ReadString(layout::kName, "");
  }
  if (failure != ERROR_SUCCESS) {
    if (!existed) target.DeleteKey(true);
    if (madeFolder) files.RemoveFolder(direction.path);
    return FromWin32(failure);
  }
  direction.regKey = record.regKey + "\\" + subkey;
  // In the record only: the registry gets "NeedRebuild" with a general
  // dictionary.
  direction.needRebuild = 1;
  return S_OK;
}

HRESULT CommitDirection(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                        const catalogue::DirectionRecord& direction) {
  catalogue::RegistryKey baseKey(catalogue.Registry());
  HRESULT status = catalogue::OpenRegisteredBase(record, baseKey);
  if (FAILED(status)) return status;
  catalogue::RegistryKey key(catalogue.Registry());
  status = catalogue::OpenBelowBase(baseKey, catalogue::RegisteredKeyPath(record), direction.regKey, key);
  if (FAILED(status)) return status;
  if (key.ValueExists(catalogue::layout::kPrefix)) return S_OK;
  if (!key.WriteString(catalogue::layout::kPrefix, direction.prefix)) return catalogue::FromWin32(key.LastError());
  return S_OK;
}

LONG EmptyFolder(platform::FileSystem& files, const std::string& folder) {
  // Whoever calls it, a drive's root or a path without a place of its own is
  // never emptied.
  if (catalogue::FolderParts(folder).size() < 2) return ERROR_ACCESS_DENIED;
  LONG failure = ERROR_SUCCESS;
  const auto note = [&](bool done) {
    if (!done && failure == ERROR_SUCCESS) failure = static_cast<LONG>(files.LastError());
  };
  for (const platform::FolderEntry& entry : files.ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isLink) {
      note(entry.isFolder ? files.RemoveFolder(entry.fullPath) : files.RemoveFile(entry.fullPath));
    } else if (entry.isFolder) {
      const LONG inner = EmptyFolder(files, entry.fullPath);
      if (failure == ERROR_SUCCESS) failure = inner;
      // Emptied subfolders go too, so that the direction's own folder can be
      // removed after it.
      note(files.RemoveFolder(entry.fullPath));
    } else {
      note(files.RemoveFile(entry.fullPath));
    }
  }
  return failure;
}

}  // namespace zx::objects
