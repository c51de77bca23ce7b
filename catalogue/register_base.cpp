// Registering a base: its keys are a copy of the system base's key tree,
// without the system's directions, with the base's own folder and name.
#include "catalogue/creating.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/removing.h"

namespace zx::catalogue {

void RegisterBase(const Catalogue& catalogue, BaseRecord& record, bool write) {
  const std::string baseKeyPath = std::string(layout::kBasesKey) + "\\" + record.uuid;
  const std::string directionsKeyPath = baseKeyPath + "\\" + layout::kDirections;
  record.regKey = directionsKeyPath;
  if (!write) return;

  platform::Registry& registry = catalogue.Registry();
  const HKEY root = record.isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  BaseRecord system;
  catalogue.GetCopy(0, system);
  CopyKeyTree(system.regKey, HKEY_LOCAL_MACHINE, &baseKeyPath, root, registry);
  // The system's directions came along; a new base starts without any.
  DeleteDirectionKeys(registry, directionsKeyPath, record.isPublic);

  // Opened, not created: when the copy made nothing, nothing is registered.
  RegistryKey directions(registry);
  if (directions.Open(root, directionsKeyPath, KEY_ALL_ACCESS)) {
    directions.WriteString(layout::kBasePath, record.basePath);
    directions.WriteString(layout::kSystemPath, record.basePath);
  }
  directions.Close();
  RegistryKey baseKey(registry);
  if (baseKey.Open(root, baseKeyPath, KEY_ALL_ACCESS)) baseKey.WriteString(layout::kName, record.name);
  baseKey.Close();
}

}  // namespace zx::catalogue
