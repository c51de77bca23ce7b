// The records of one dictionary base and one translation direction: the
// catalogue's working copy of what the registry and the disk hold.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/record_list.h"

namespace zx::catalogue {

// One translation direction of a base.
class DirectionRecord {
 public:
  DirectionRecord() = default;
  DirectionRecord(const DirectionRecord&) = default;
  DirectionRecord& operator=(const DirectionRecord&) = default;
  DirectionRecord(DirectionRecord&&) noexcept = default;
  DirectionRecord& operator=(DirectionRecord&&) noexcept = default;
  virtual ~DirectionRecord() = default;

  std::string name;         // "Name"
  std::int32_t dirId = 0;   // "DirID", stored as hexadecimal text
  std::string path;         // the direction's folder, ending in a backslash
  std::string regKey;       // the direction's own key below its root
  std::string genDict;      // "GenDict"
  std::string prefix;       // "Prefix": the direction's sub-folder of the base folder
  std::int32_t needRebuild = 0;  // "NeedRebuild"
};

// One dictionary base.
class BaseRecord {
 public:
  BaseRecord() = default;
  // Copies every field; the directions are copied anew, so nothing is shared
  // with the source afterwards.
  BaseRecord(const BaseRecord&) = default;
  BaseRecord& operator=(const BaseRecord&) = default;
  // A record moved from is left with nothing of its own to copy: its
  // strings and directions go to the new one.
  BaseRecord(BaseRecord&&) noexcept = default;
  BaseRecord& operator=(BaseRecord&&) noexcept = default;
  virtual ~BaseRecord() = default;

  RecordList<DirectionRecord> directions;
  std::int32_t isDefault = 0;   // 1 for the system base
  std::int32_t lockState = 0;   // 0 unlocked, else the lock last set; never stored
  std::string name;             // "NAME"
  std::string basePath;         // "EdBasePath", no trailing backslash
  std::string regKey;           // the key holding "EdBasePath" and the direction subkeys
  std::string uuid;             // the base key's name; empty for the system base
  std::string systemPath;       // system base only: its "Path", the folder of the "flex.*" files
  std::string owner;            // the user a private base belongs to
  std::int32_t isPublic = 0;    // non-zero: below HKEY_LOCAL_MACHINE; kept exactly as given
};

using BaseHandle = RecordHandle<BaseRecord>;
using DirectionHandle = RecordHandle<DirectionRecord>;

// The direction's folder: basePath, a backslash, prefix, a backslash.
std::string DirectionPath(const std::string& basePath, const std::string& prefix);

}  // namespace zx::catalogue
