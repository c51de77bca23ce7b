// Loading the catalogue from the registry when it is created.
#include <string>
#include <unordered_set>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "platform/strings.h"

namespace zx::catalogue {
namespace {

std::string FormatPath(const std::string& first, const std::string& second) { return first + "\\" + second; }

// What loading has met so far: the first failure of a registry call, with
// the root it happened under. A missing key or value is no failure: it
// reads as empty.
class Loading {
 public:
  // The failure passed in must already be reset, as Load does: Note records only while its status
  // is still S_OK.
  Loading(platform::Registry& registry, LoadFailure& failure) : registry_(registry), failure_(failure) {}
  platform::Registry& Registry() const { return registry_; }

  // Opens the key for reading; false when it cannot be read.
  bool Open(RegistryKey& key, HKEY root, const std::string& path) {
    const bool opened = key.Open(root, path, KEY_READ);
    Note(key, root);
    return opened;
  }
  // Looks at the last call on an open key.
  void Note(const RegistryKey& key, HKEY root) {
    const LONG error = key.LastError();
    // Data or a name longer than the layer reads gives the layer's default
    // (a "NeedRebuild" of eight bytes reads as 0): that is no failure.
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_ITEMS ||
        error == ERROR_MORE_DATA)
      return;
    if (failure_.status == S_OK) {
      failure_.status = HRESULT_FROM_WIN32(error);
      failure_.root = root;
    }
  }
  std::string ReadString(RegistryKey& key, HKEY root, const char* name) {
    std::string text = key.ReadString(name);
    Note(key, root);
    return text;
  }

 private:
  platform::Registry& registry_;
  LoadFailure& failure_;
};

// One direction from the subkey named subkey of the directions key.
DirectionRecord ReadDirection(Loading& loading, HKEY root, const std::string& directionsKey, const std::string& subkey,
                              const std::string& basePath, bool withRebuildFlag) {
  // A record comes back even when the key cannot be opened: its name and prefix stay empty, while
  // regKey and path are still filled in below.
  DirectionRecord direction;
  const std::string path = FormatPath(directionsKey, subkey);
  RegistryKey key(loading.Registry());
  if (loading.Open(key, root, path)) {
    direction.name = loading.ReadString(key, root, layout::kDirectionName);
    direction.prefix = loading.ReadString(key, root, layout::kPrefix);
    direction.dirId = platform::HexToLong(loading.ReadString(key, root, layout::kDirId).c_str());
    direction.genDict = loading.ReadString(key, root, layout::kGenDict);
    if (withRebuildFlag) {
      direction.needRebuild = key.ReadNumber(layout::kNeedRebuild, 0);
      loading.Note(key, root);
    }
  }
  direction.regKey = path;
  // Needs the prefix read above and the base's folder, so the caller must have set basePath
  // before.
  direction.path = DirectionPath(basePath, direction.prefix);
  return direction;
}

void ReadDirections(Loading& loading, HKEY root, RegistryKey& directionsKey, BaseRecord& base, bool withRebuildFlag) {
  if (!directionsKey.Handle()) return;
  // The path is kept apart: enumeration goes on through the open key.
  const std::string directionsPath = directionsKey.Path();
  DWORD index = 0;
  std::string subkey;
  while (directionsKey.NextSubkey(index, subkey)) {
    DirectionRecord direction = ReadDirection(loading, root, directionsPath, subkey, base.basePath, withRebuildFlag);
    // A direction of a public or private base without its commit mark was
    // left half made or half removed: check reports it, no client sees it.
    if (withRebuildFlag && direction.prefix.empty()) continue;
    base.directions.Append(std::move(direction));
  }
  loading.Note(directionsKey, root);
}

// Takes the name from the system base's key and both folders from the directions key below it. The
// folders come before ReadDirections, which builds each direction's path from basePath.
void LoadSystemBase(Loading& loading, BaseRecord& base) {
  RegistryKey key(loading.Registry());
  if (loading.Open(key, HKEY_LOCAL_MACHINE, layout::kSystemBaseKey))
    base.name = loading.ReadString(key, HKEY_LOCAL_MACHINE, layout::kName);
  key.Close();

  RegistryKey directions(loading.Registry());
  if (loading.Open(directions, HKEY_LOCAL_MACHINE, FormatPath(layout::kSystemBaseKey, layout::kDirections))) {
    base.basePath = loading.ReadString(directions, HKEY_LOCAL_MACHINE, layout::kBasePath);
    base.systemPath = loading.ReadString(directions, HKEY_LOCAL_MACHINE, layout::kSystemPath);
  }
  // This is the base key itself, whereas LoadBases stores the path of the directions key.
  base.regKey = layout::kSystemBaseKey;
  base.isPublic = 1;
  ReadDirections(loading, HKEY_LOCAL_MACHINE, directions, base, false);
}

// An identifier as the loading compares it: without regard to case.
std::string IdentityOf(const std::string& uuid) {
  std::string folded = uuid;
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// With listedPublic, the identifiers of the public bases listed: a private
// one of the same identifier is not listed again.
void LoadBases(Catalogue& catalogue, Loading& loading, int isPublic,
               const std::unordered_set<std::string>* listedPublic = nullptr) {
  const HKEY root = BaseRoot(isPublic != 0);
  RegistryKey basesKey(loading.Registry());
  if (!loading.Open(basesKey, root, layout::kBasesKey)) return;
  DWORD index = 0;
  std::string uuid;
  while (basesKey.NextSubkey(index, uuid)) {
    BaseRecord base;
    const std::string baseKeyPath = FormatPath(layout::kBasesKey, uuid);
    {
      RegistryKey baseKey(loading.Registry());
      if (loading.Open(baseKey, root, baseKeyPath)) base.name = loading.ReadString(baseKey, root, layout::kName);
    }
    const std::string directionsPath = FormatPath(baseKeyPath, layout::kDirections);
    base.regKey = directionsPath;
    RegistryKey directions(loading.Registry());
    if (loading.Open(directions, root, directionsPath))
      base.basePath = loading.ReadString(directions, root, layout::kBasePath);
    // A base without its commit mark was left half made or half removed;
    // one registered under both roots (a move cut short) is listed once,
    // under HKEY_LOCAL_MACHINE, as long as that entry is whole.
    if (base.basePath.empty() || (listedPublic && listedPublic->count(IdentityOf(uuid)) != 0)) continue;
    base.uuid = uuid;
    base.lockState = 0;
    base.isPublic = isPublic;
    ReadDirections(loading, root, directions, base, true);
    if (!isPublic) base.owner = catalogue.currentUser;
    catalogue.bases.Append(std::move(base));
  }
  loading.Note(basesKey, root);
}

}  // namespace

void Catalogue::Load(bool everyRegistration) {
  editMode = 0;
  editUser.clear();
  currentUser.clear();
  loadFailure_ = LoadFailure();
  Loading loading(Registry(), loadFailure_);
  BaseRecord system;
  LoadSystemBase(loading, system);
  system.isDefault = 1;
  bases.Append(std::move(system));
  LoadBases(*this, loading, 1);
  std::unordered_set<std::string> listedPublic;
  for (std::size_t at = 1; at < bases.size(); ++at) listedPublic.insert(IdentityOf(bases[at].uuid));
  LoadBases(*this, loading, 0, everyRegistration ? nullptr : &listedPublic);
}

}  // namespace zx::catalogue
