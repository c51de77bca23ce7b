// The catalogue objects a command opens, kept until the command has ended,
// so that their last moment is the tool's to report: the edit user's entry
// of "Users.dat", which the final release would write without a word, is
// written here with its result told, and what the users lists met on the way
// (a list waited for, a damaged list set aside) is told too.
#pragma once

#include <ostream>

#include "component/catalogue_object.h"
#include "platform/com_ptr.h"
#include "tools/admin/commands.h"

namespace zx::tool {

// Keeps the catalogue until EndCatalogues; while the command runs, a wait
// for a users list that another program holds is told on err.
void TrackCatalogue(const ComPtr<component::CatalogueObject>& catalogue, std::ostream& err);

// Tells on call.err each users list that could not be read whole; whether
// there was one.
bool TellUnreadableLists(const Invocation& call, const users::ListNotes& notes);

// For each kept catalogue in edit mode, writes the edit user's entry and
// tells on err when it was not written; tells each damaged list set aside;
// then lets the catalogues go. The exit code: code, or 1 where code was 0
// and an entry was not written.
int EndCatalogues(int code, std::ostream& err);

}  // namespace zx::tool
