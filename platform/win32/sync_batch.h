// Whether a SyncBatch lives on this thread: files written then are flushed
// to the disk before they are closed, so that they are there before the
// registry entries written after the batch name them.
#pragma once

namespace zx::platform::files {

bool InSyncBatch();

}  // namespace zx::platform::files
