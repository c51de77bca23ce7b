#include "tools/admin/catalogue_sessions.h"

#include <vector>

#include "platform/status_text.h"
#include "tools/admin/terminal_text.h"
#include "platform/console.h"

namespace zx::tool {
namespace {

std::vector<ComPtr<component::CatalogueObject>>& Kept() {
  static std::vector<ComPtr<component::CatalogueObject>> kept;
  return kept;
}

}  // namespace

bool TellUnreadableLists(const Invocation& call, const users::ListNotes& notes) {
  for (const users::ListNotes::Unreadable& list : notes.unreadable)
    *call.err << "zexedbase: the users list " << platform::ToUtf8(list.path) << " cannot be read whole: "
              << platform::StatusText(list.status) << "\n";
  return !notes.unreadable.empty();
}

void TrackCatalogue(const ComPtr<component::CatalogueObject>& catalogue, std::ostream& err) {
  if (!catalogue) return;
  catalogue->UsersListNotes().onWait = [&err](const std::string& path) {
    err << "zexedbase: waiting for " << platform::ToUtf8(path) << ", which another program holds open\n";
    err.flush();
  };
  Kept().push_back(catalogue);
}

int EndCatalogues(int code, std::ostream& err) {
  for (const ComPtr<component::CatalogueObject>& catalogue : Kept()) {
    const catalogue::Catalogue& state = catalogue->State();
    if (state.editMode != 0) {
      const std::string user = state.editUser;
      users::ListNotes& notes = catalogue->UsersListNotes();
      notes.leftOut.clear();
      const HRESULT written = catalogue->EndEditMode();
      // An entry written without a base it could not hold is told; one not
      // written at all fails the command.
      for (const users::ListNotes::LeftOut& base : notes.leftOut)
        err << "zexedbase: the base " << Shown(base.name) << " is left out of the users-list entry of "
            << Shown(user) << ": " << platform::StatusText(base.status) << "\n";
      if (FAILED(written) && notes.leftOut.empty()) {
        err << "zexedbase: the users-list entry of " << Shown(user) << " was not written: "
            << platform::StatusText(written) << "\n";
        if (code == 0) code = 1;
      }
    }
    for (const users::ListNotes::SetAside& damaged : catalogue->UsersListNotes().setAside)
      err << "zexedbase: " << platform::ToUtf8(damaged.path) << " could not be read (" << platform::StatusText(damaged.status)
          << "); it is kept whole as " << platform::ToUtf8(damaged.keptAs) << ", and a new list was started\n";
    catalogue->UsersListNotes().setAside.clear();
    catalogue->UsersListNotes().onWait = nullptr;
  }
  Kept().clear();
  return code;
}

}  // namespace zx::tool
