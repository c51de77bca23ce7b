// zexedbase backup FILE, restore FILE and the inspection of a backup: every
// public and private base of the machine into one compound file
// (backup_format.h), and back under their identifiers, names and roots.
#pragma once

#include <string>

#include "platform/com.h"
#include "tools/admin/commands.h"

namespace zx::tool {

struct BackupArguments {
  std::string file;
  bool quiet = false;
  bool json = false;
};

struct RestoreArguments {
  std::string file;
  std::string user;      // the edit user
  bool replace = false;  // a base of a stored identifier on the machine is replaced
  bool quiet = false;
  bool json = false;
};

int Backup(const Invocation& call, const BackupArguments& arguments);
int Restore(const Invocation& call, const RestoreArguments& arguments);

// What the backup open as root holds, changing nothing (inspect FILE).
int InspectBackup(const Invocation& call, IStorage* root, const std::string& file, bool json);

}  // namespace zx::tool
