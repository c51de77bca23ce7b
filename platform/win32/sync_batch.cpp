// Windows writes a folder's new entries in its own order (the file system's
// journal); there is nothing to hold back or to sync.
#include "platform/files.h"

namespace zx::platform {

SyncBatch::SyncBatch() = default;
SyncBatch::~SyncBatch() = default;
bool SyncBatch::Flush() { return true; }

}  // namespace zx::platform
