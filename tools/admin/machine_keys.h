// The catalogue's keys as the machine check reads them: the system base and
// every base key below either root with its direction keys, read as they
// are (missing values told apart from empty ones), never changed; and the
// names the check and its repairs give keys and folders.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalogue/registry_key.h"
#include "platform/com.h"
#include "platform/files.h"

namespace zx::tool {

struct DirectionKey {
  std::string subkey;
  std::string path;  // below the root
  bool hasPrefix = false;
  std::string prefix;
  std::int32_t dirId = 0;
};

struct BaseKey {
  HKEY root = nullptr;
  std::string uuid;
  std::string path;  // below the root
  bool hasName = false;
  std::string name;
  bool hasDirections = false;
  std::string basePath;
  std::vector<DirectionKey> directions;
  long values = 0;  // in the whole tree, to tell a whole tree from a copy cut short
};

struct SystemBase {
  std::string name;
  std::string basePath;
  std::string systemPath;
  std::map<std::int32_t, std::string> prefixes;  // by direction identifier
};

// The status of a failed read that means the machine cannot be read at all:
// anything but a key that is not there.
bool Unreadable(LONG status);

std::vector<std::string> Subkeys(catalogue::RegistryKey& key);

DirectionKey ReadDirection(HKEY root, const std::string& directionsPath, const std::string& subkey);

// Every base key below the root's bases key, appended to bases; false when
// the root cannot be read (failure says why).
bool ReadBases(HKEY root, std::vector<BaseKey>& bases, LONG* failure);

inline platform::FileSystem& Files() { return platform::SystemFileSystem(); }

const char* RootName(HKEY root);
// A key as the registry editor names it: "HKEY_CURRENT_USER\Software\...".
std::string EditorName(HKEY root, const std::string& path);
// The path without its trailing slashes (a drive's root keeps its own).
std::string WithoutSlash(std::string path);
// The last name of a path.
std::string LastName(const std::string& path);
// Whether the folder holds a flex file.
bool HasFlexFile(const std::string& folder);

}  // namespace zx::tool
