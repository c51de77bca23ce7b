/*
 * Reads the bases and directions registered under one root into plain structures, and holds the
 * small path and name helpers that go with them. ReadBases goes through the subkeys of the bases
 * key, reads each base's name and folder, and has ReadDirection fill in every direction below it.
 * The keys are opened for reading only. Missing parts are recorded in flags such as hasName and
 * hasDirections and not treated as errors, so the caller can tell an absent value from an empty
 * one.
 */
#include "tools/admin/machine_keys.h"

#include <utility>

#include "catalogue/registry_layout.h"
#include "platform/strings.h"

namespace zx::tool {
namespace {

namespace layout = catalogue::layout;
using catalogue::RegistryKey;

// The number of values in the tree below path, walked without recursion.
long CountValues(HKEY root, const std::string& path) {
  long count = 0;
  // Keys still to be visited; the order does not matter, as only the total is used.
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    const std::string at = pending.back();
    pending.pop_back();
    RegistryKey key;
    if (!key.Open(root, at, KEY_READ)) continue;
    DWORD index = 0;
    std::string name;
    while (key.NextValue(index, name, true)) ++count;
    for (const std::string& subkey : Subkeys(key)) pending.push_back(at + "\\" + subkey);
  }
  return count;
}

}  // namespace

std::vector<std::string> Subkeys(RegistryKey& key) {
  std::vector<std::string> names;
  DWORD index = 0;
  std::string name;
  while (key.NextSubkey(index, name)) names.push_back(name);
  return names;
}

// A key that does not exist is an answer, not a failure, so it does not count as unreadable.
bool Unreadable(LONG status) { return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND; }

DirectionKey ReadDirection(HKEY root, const std::string& directionsPath, const std::string& subkey) {
  DirectionKey direction;
  direction.subkey = subkey;
  direction.path = directionsPath + "\\" + subkey;
  RegistryKey key;
  if (!key.Open(root, direction.path, KEY_READ)) return direction;
  direction.hasPrefix = key.ValueExists(layout::kPrefix);
  direction.prefix = key.ReadString(layout::kPrefix);
  const std::string id = key.ReadString(layout::kDirId);
  // The identifier is stored as hexadecimal text: "1A" becomes 26.
  direction.dirId = platform::HexToLong(id.c_str());
  return direction;
}

// Appends to bases, so one list can take both roots. A missing bases key returns true with nothing
// added, although *failure is then set; it means something only when the result is false.
bool ReadBases(HKEY root, std::vector<BaseKey>& bases, LONG* failure) {
  RegistryKey basesKey;
  if (!basesKey.Open(root, layout::kBasesKey, KEY_READ)) {
    *failure = basesKey.LastError();
    return !Unreadable(*failure);
  }
  for (const std::string& uuid : Subkeys(basesKey)) {
    BaseKey base;
    base.root = root;
    base.uuid = uuid;
    base.path = std::string(layout::kBasesKey) + "\\" + uuid;
    RegistryKey key;
    if (key.Open(root, base.path, KEY_READ)) {
      base.hasName = key.ValueExists(layout::kName);
      base.name = key.ReadString(layout::kName);
    }
    const std::string directionsPath = base.path + "\\" + layout::kDirections;
    RegistryKey directions;
    if (directions.Open(root, directionsPath, KEY_READ)) {
      base.hasDirections = true;
      base.basePath = directions.ReadString(layout::kBasePath);
      for (const std::string& subkey : Subkeys(directions))
        base.directions.push_back(ReadDirection(root, directionsPath, subkey));
    }
    base.values = CountValues(root, base.path);
    bases.push_back(std::move(base));
  }
  return true;
}

const char* RootName(HKEY root) { return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

std::string EditorName(HKEY root, const std::string& path) { return std::string(RootName(root)) + "\\" + path; }

std::string WithoutSlash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string LastName(const std::string& path) {
  const std::string trimmed = WithoutSlash(path);
  const std::size_t slash = trimmed.find_last_of("\\/");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool HasFlexFile(const std::string& folder) { return !Files().ListFolder(WithoutSlash(folder) + "\\flex.*").empty(); }

}  // namespace zx::tool
