// The backup of a machine: one compound file holding every public and
// private base, each in a storage of its own as SaveBaseInStorage writes it,
// and a description of the bases in the stream "Backup":
//
//   "Backup"          stream: the description, JSON text in UTF-8 (below)
//   "0", "1", ...     storage per base: "BaseInfo" and "Files"
//
//   {"format": "zexedbase machine backup", "version": 1,
//    "bases": [{"storage": "0", "uuid": "{...}", "name": "Law",
//               "root": "HKEY_LOCAL_MACHINE", "owner": ""}, ...]}
//
// Everything read from a backup is outside input: the description is
// bounded in size and nesting, identifiers must be GUIDs in registry form,
// names plain text that the system code page holds, and each base's own "Info"
// must carry the identifier and name its entry says.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::tool {

inline constexpr const char* kBackupStream = "Backup";
inline constexpr const char* kBackupFormat = "zexedbase machine backup";
inline constexpr int kBackupVersion = 1;
// Bounds of what a reader takes from a backup.
inline constexpr std::size_t kMaxDescriptionBytes = 1 << 20;
inline constexpr std::size_t kMaxBackupBases = 10000;
inline constexpr std::size_t kMaxNameBytes = 255;

struct BackedUpBase {
  std::string storage;   // the element name of its storage: decimal digits
  std::string uuid;      // registry form
  std::string name;      // UTF-8, as every name inside
  bool isPublic = false;  // "root": HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
  std::string owner;     // UTF-8; empty when none is known
};

// Why a name cannot go into a backup or come out of one: empty, longer than
// kMaxNameBytes, holding a control character, not well-formed UTF-8, or not
// held by the system code page (in which a base's "Info" holds it). Empty
// when it is fine.
std::string NameProblem(const std::string& name);

// The description's text; false with the reason when a name has no UTF-8
// form.
bool DescribeBackup(const std::vector<BackedUpBase>& bases, std::string& text, std::string& error);

// Reads and checks the description; false with the reason in words.
bool ParseBackup(const std::string& text, std::vector<BackedUpBase>& bases, std::string& error);

// Whether the root storage is a backup (it holds the stream "Backup").
bool IsBackup(IStorage* root);

// Reads the stream "Backup" of the root, at most kMaxDescriptionBytes, and
// parses it; false with the reason.
bool ReadBackupDescription(IStorage* root, std::vector<BackedUpBase>& bases, std::string& error);

}  // namespace zx::tool
