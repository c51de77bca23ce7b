#include "tools/admin/machine_lists.h"

#include "catalogue/catalogue.h"
#include "users/users_list_view.h"

namespace zx::tool {

UsersLists ReadUsersLists() {
  catalogue::Catalogue catalogue;
  catalogue.Load();
  UsersLists lists;
  for (const char* file : {"Backup.dat", "Users.dat"}) {
    const users::StoredList list = users::ViewUsersList(catalogue, file);
    if (FAILED(list.opened)) {
      // A missing list is no finding; one held open by a catalogue at work
      // cannot be read now, and what it files is not known.
      if (list.opened != STG_E_FILENOTFOUND && list.opened != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) &&
          list.opened != HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        lists.unreadable.emplace_back(list.path, list.opened);
      continue;
    }
    for (const users::StoredUser& user : list.users)
      for (const users::StoredDescription& description : user.descriptions)
        lists.bases.push_back({file, list.path, user.name, description.number, description.uuid, description.name});
  }
  return lists;
}

}  // namespace zx::tool
