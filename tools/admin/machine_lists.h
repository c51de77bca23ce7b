// The base descriptions the two users lists hold, as the machine check
// reads them: read-only, identifiers taken as text.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::tool {

struct ListedBase {
  std::string file;      // "Users.dat" or "Backup.dat"
  std::string filePath;  // its path
  std::string user;
  std::string number;    // the description's storage
  std::string uuid;
  std::string name;
};

struct UsersLists {
  std::vector<ListedBase> bases;
  // A list that is there but cannot be read: its path and why.
  std::vector<std::pair<std::string, HRESULT>> unreadable;
};

UsersLists ReadUsersLists();

}  // namespace zx::tool
