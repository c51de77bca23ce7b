// Registering a base: its keys are a copy of the system base's key tree,
// without the system's directions, with the base's own folder and name.
//
// The base is listed only once its commit mark, "EdBasePath", is written,
// and that comes last: a process killed on the way leaves a key that the
// loading passes over (and that check reports), never a listed base without
// its name or its folder. The system's own "EdBasePath" is never copied.
#include "catalogue/creating.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/removing.h"
#include "catalogue/write_status.h"
#include "platform/strings.h"

namespace zx::catalogue {
namespace {

// Everything the system base's keys hold that the new base's keys lack, but
// the direction subkeys of its "Directions" key.
LONG CopySystemKeys(platform::Registry& registry, const std::string& systemKey, RegistryKey& baseKey,
                    RegistryKey& directions) {
  LONG failure = ERROR_SUCCESS;
  RegistryKey source(registry);
  if (!source.Open(HKEY_LOCAL_MACHINE, systemKey, KEY_READ)) return source.LastError();
  CopyKeyValues(source, baseKey, true, &failure);
  DWORD index = 0;
  std::string name;
  while (source.NextSubkey(index, name)) {
    if (platform::EqualNoCase(name, layout::kDirections)) {
      RegistryKey systemDirections(registry);
      if (systemDirections.Open(source.Handle(), name, KEY_READ)) {
        CopyKeyValues(systemDirections, directions, true, &failure, layout::kBasePath);
      } else if (failure == ERROR_SUCCESS) {
        failure = systemDirections.LastError();
      }
      continue;
    }
    CopyKeyTree(JoinPath(systemKey, name), HKEY_LOCAL_MACHINE, &name, baseKey.Handle(), registry, &failure);
  }
  if (failure == ERROR_SUCCESS && source.LastError() != ERROR_NO_MORE_ITEMS) failure = source.LastError();
  return failure;
}

}  // namespace

HRESULT CommitBase(const Catalogue& catalogue, const BaseRecord& record) {
  RegistryKey directions(catalogue.Registry());
  if (!directions.Open(BaseRoot(record), record.regKey, KEY_ALL_ACCESS) ||
      !directions.WriteString(layout::kBasePath, record.basePath))
    return FromWin32(directions.LastError());
  return S_OK;
}

HRESULT RegisterBase(const Catalogue& catalogue, BaseRecord& record, bool write, bool commit) {
  const std::string baseKeyPath = std::string(layout::kBasesKey) + "\\" + record.uuid;
  const std::string directionsKeyPath = baseKeyPath + "\\" + layout::kDirections;
  record.regKey = directionsKeyPath;
  if (!write) return S_OK;
  if (record.uuid.empty()) return E_INVALIDARG;

  platform::Registry& registry = catalogue.Registry();
  const HKEY root = BaseRoot(record);
  BaseRecord system;
  catalogue.GetCopy(0, system);
  {
    // Nothing is made for a base that could not be a copy of the system base.
    RegistryKey source(registry);
    if (!source.Open(HKEY_LOCAL_MACHINE, system.regKey, KEY_READ)) return FromWin32(source.LastError());
  }
  // A base read again under an identifier it was registered with keeps its
  // key, which is written over, unlisted from its first change until its
  // mark is written again; a key made here goes again on a failure.
  RegistryKey baseKey(registry);
  const bool existed = baseKey.Open(root, baseKeyPath, KEY_READ);
  if (!existed && baseKey.LastError() != ERROR_FILE_NOT_FOUND) return FromWin32(baseKey.LastError());
  if (existed) {
    RegistryKey marked(registry);
    if (marked.Open(root, directionsKeyPath, KEY_ALL_ACCESS) && marked.ValueExists(layout::kBasePath)) {
      const LONG removed = registry.DeleteValue(marked.Handle(), layout::kBasePath);
      if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return FromWin32(removed);
    }
  }

  // The base key and its "Directions" key in one step, then the base's own
  // values, then the rest, then the mark.
  RegistryKey directions(registry);
  if (!directions.Create(root, directionsKeyPath, nullptr, 0, KEY_ALL_ACCESS, nullptr))
    return FromWin32(directions.LastError());
  LONG failure = ERROR_SUCCESS;
  if (!baseKey.Open(root, baseKeyPath, KEY_ALL_ACCESS)) {
    failure = baseKey.LastError();
  } else if (!directions.WriteString(layout::kSystemPath, record.basePath)) {
    failure = directions.LastError();
  } else if (!baseKey.WriteString(layout::kName, record.name)) {
    failure = baseKey.LastError();
  } else {
    // A base registered again starts without directions, as a new one does.
    if (existed) failure = DeleteDirectionKeys(directions);
    if (failure == ERROR_SUCCESS) failure = CopySystemKeys(registry, system.regKey, baseKey, directions);
    if (failure == ERROR_SUCCESS && commit && !directions.WriteString(layout::kBasePath, record.basePath))
      failure = directions.LastError();
  }
  if (failure == ERROR_SUCCESS) return S_OK;

  directions.Close();
  if (!existed) {
    RegistryKey undo(registry);
    if (undo.Open(root, baseKeyPath, KEY_ALL_ACCESS)) undo.DeleteKey(true);
  }
  return FromWin32(failure);
}

}  // namespace zx::catalogue
