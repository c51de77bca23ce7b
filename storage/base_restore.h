// Restoring a base from a machine's backup: the saved base comes back under
// its own identifier and name, registered under the root the caller names,
// in an order that survives a kill at any write. Its files are restored into
// a folder no listed base uses before anything is registered; a base of the
// same identifier that it replaces leaves the registry next; the restored
// files take the folder named by the identifier (what was there moved aside
// whole); then the restored base is registered (its commit mark last), and
// only then does the replaced base's folder go. A process killed on the way
// leaves at worst folders no base lists, never a listed base half restored.
#pragma once

#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "objects/interfaces.h"
#include "platform/com.h"

namespace zx::storage {

struct RestoreOutcome {
  bool stopped = false;                         // the sink stopped it: nothing is registered
  std::vector<catalogue::BaseRecord> replaced;  // the bases of that identifier it took the place of
};

// Restores the base saved in root (a base storage: "BaseInfo", "Files") as
// record, public when isPublic. Call it under the bases lock, after the
// edit-mode guard. What is registered is looked at anew: a base of the
// stored identifier (compared without regard to case, under either root)
// fails the call with kBaseOnMachine unless replace is set, and a base of
// another identifier bearing the stored name with kNameTaken, both before
// anything is made. A stop by the sink takes the restored files away again
// and registers nothing (outcome.stopped, S_OK).
//
// Failures: those of reading a base storage (ReadBaseStorage), with
// kStoredIdentifierRefused for an identifier not in registry form and an
// empty name; the registry's status when the replaced base's keys cannot be
// deleted or the restored base cannot be registered. After a registry failure
// the replaced base's folder is still there, unlisted.
HRESULT RestoreBaseStorage(catalogue::Catalogue& catalogue, IStorage* root, bool isPublic, bool replace,
                           catalogue::BaseRecord& record, IZexEDProgress* sink, RestoreOutcome& outcome);

}  // namespace zx::storage
