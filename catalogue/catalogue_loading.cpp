// Loading the catalogue from the registry when it is created.
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "platform/strings.h"

namespace zx::catalogue {
namespace {

std::string FormatPath(const std::string& first, const std::string& second) { return first + "\\" + second; }

// One direction from the subkey named subkey of the directions key.
DirectionRecord ReadDirection(platform::Registry& registry, HKEY root, const std::string& directionsKey,
                              const std::string& subkey, const std::string& basePath, bool withRebuildFlag) {
  DirectionRecord direction;
  const std::string path = FormatPath(directionsKey, subkey);
  RegistryKey key(registry);
  key.Open(root, path, KEY_READ);
  direction.name = key.ReadString(layout::kDirectionName);
  direction.prefix = key.ReadString(layout::kPrefix);
  direction.dirId = platform::HexToLong(key.ReadString(layout::kDirId).c_str());
  direction.genDict = key.ReadString(layout::kGenDict);
  direction.regKey = path;
  direction.path = DirectionPath(basePath, direction.prefix);
  if (withRebuildFlag) direction.needRebuild = key.ReadNumber(layout::kNeedRebuild, 0);
  return direction;
}

void ReadDirections(platform::Registry& registry, HKEY root, RegistryKey& directionsKey, BaseRecord& base,
                    bool withRebuildFlag) {
  // The path is kept apart: enumeration goes on through the open key.
  const std::string directionsPath = directionsKey.Path();
  DWORD index = 0;
  std::string subkey;
  while (directionsKey.NextSubkey(index, subkey))
    base.directions.Append(ReadDirection(registry, root, directionsPath, subkey, base.basePath, withRebuildFlag));
}

void LoadSystemBase(platform::Registry& registry, BaseRecord& base) {
  RegistryKey key(registry);
  key.Open(HKEY_LOCAL_MACHINE, layout::kSystemBaseKey, KEY_READ);
  base.name = key.ReadString(layout::kName);
  key.Close();

  RegistryKey directions(registry);
  directions.Open(HKEY_LOCAL_MACHINE, FormatPath(layout::kSystemBaseKey, layout::kDirections), KEY_READ);
  base.basePath = directions.ReadString(layout::kBasePath);
  base.systemPath = directions.ReadString(layout::kSystemPath);
  base.regKey = layout::kSystemBaseKey;
  base.isPublic = 1;
  ReadDirections(registry, HKEY_LOCAL_MACHINE, directions, base, false);
}

void LoadBases(Catalogue& catalogue, int isPublic) {
  platform::Registry& registry = catalogue.Registry();
  const HKEY root = BaseRoot(isPublic != 0);
  RegistryKey basesKey(registry);
  basesKey.Open(root, layout::kBasesKey, KEY_READ);
  DWORD index = 0;
  std::string uuid;
  while (basesKey.NextSubkey(index, uuid)) {
    BaseRecord base;
    const std::string baseKeyPath = FormatPath(layout::kBasesKey, uuid);
    {
      RegistryKey baseKey(registry);
      baseKey.Open(root, baseKeyPath, KEY_READ);
      base.name = baseKey.ReadString(layout::kName);
    }
    const std::string directionsPath = FormatPath(baseKeyPath, layout::kDirections);
    base.regKey = directionsPath;
    RegistryKey directions(registry);
    directions.Open(root, directionsPath, KEY_READ);
    base.basePath = directions.ReadString(layout::kBasePath);
    base.uuid = uuid;
    base.lockState = 0;
    base.isPublic = isPublic;
    ReadDirections(registry, root, directions, base, true);
    if (!isPublic) base.owner = catalogue.currentUser;
    catalogue.bases.Append(std::move(base));
  }
}

}  // namespace

void Catalogue::Load() {
  editMode = 0;
  editUser.clear();
  currentUser.clear();
  BaseRecord system;
  LoadSystemBase(Registry(), system);
  system.isDefault = 1;
  bases.Append(std::move(system));
  LoadBases(*this, 1);
  LoadBases(*this, 0);
}

}  // namespace zx::catalogue
