// What a SyncBatch holds on this thread: the files written while one lives,
// flushed to the disk before the registry entries written after the batch
// name them.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform::files {

bool InSyncBatch();

// Holds the file just written and closed at path (as it was opened) for the
// batch: its bytes reach the disk at the batch's Flush, or earlier with a
// group of others. False when flushing a group failed, with its status in
// *error.
bool HoldWritten(std::u16string path, DWORD* error);

// The file layer's status of this thread, for a batch's Flush.
void SetLastError(DWORD error);

}  // namespace zx::platform::files
