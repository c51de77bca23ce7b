// Locking and unlocking a base through the catalogue, which tells every
// connected sink before it returns.
#pragma once

#include "catalogue/catalogue.h"
#include "objects/interfaces.h"
#include "users/lock_event_sinks.h"

namespace zx::locks {

// `base` is the object the catalogue's Base property hands out for the
// selected base. The lock is set through it, and the event names the position
// its name is found at again.
HRESULT LockThroughCatalogue(const catalogue::Catalogue& catalogue, IUnknown* base, tagLOCKSTATE lock,
                             LockEventSinks& sinks);
HRESULT UnlockThroughCatalogue(const catalogue::Catalogue& catalogue, IUnknown* base, LockEventSinks& sinks);

}  // namespace zx::locks
