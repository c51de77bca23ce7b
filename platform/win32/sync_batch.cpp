// Windows writes a folder's new entries in its own order (the file system's
// journal); there is nothing to hold back or to sync for them. The bytes of
// the files written in a batch are another matter: the journal keeps no
// file's data, and only a flush of each file puts them on the disk (flushing
// a whole volume needs an administrator). The file layer flushes each file
// written in a batch as it closes it (see OpenWrite).
#include "platform/files.h"
#include "platform/win32/sync_batch.h"

namespace zx::platform {
namespace {

thread_local int depth = 0;

}  // namespace

bool files::InSyncBatch() { return depth > 0; }

SyncBatch::SyncBatch() { ++depth; }
SyncBatch::~SyncBatch() { --depth; }
bool SyncBatch::Flush() { return true; }

}  // namespace zx::platform
