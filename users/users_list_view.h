// What a users list holds, read as it is stored: user by user, number by
// number, the name and identifier of each description and its direction
// streams. Read-only: it makes no folder, writes no registry key and never
// takes a stored identifier for more than text.
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/com.h"
#include "users/users_list_access.h"

namespace zx::users {

struct StoredDirection {
  std::string prefix;
  std::string genDict;
  bool genDictUsable = true;  // false for a stream of 256 bytes or more
};

struct StoredDescription {
  std::string number;
  std::string name;
  std::string uuid;
  // S_OK, or why a reader would pass the description over: the status of
  // opening "Info", E_FAIL for an "Info" of 1024 bytes or more, or the
  // refusal of an identifier that is not a GUID in registry form.
  HRESULT readable = S_OK;
  std::vector<StoredDirection> directions;
};

struct StoredUser {
  std::string name;
  std::vector<StoredDescription> descriptions;
};

struct StoredList {
  std::string path;
  // S_OK, or the status with which the file did not open (a missing file,
  // one held elsewhere after the wait, one that is no compound file) or a
  // part of it did not read back (the users then hold what was read).
  HRESULT opened = S_OK;
  std::vector<StoredUser> users;
};

// Reads the users list of that name in the bases folder, waiting for it
// while another program holds it (see users_list_access.h).
StoredList ViewUsersList(const catalogue::Catalogue& catalogue, const char* fileName, ListNotes* notes = nullptr);

}  // namespace zx::users
