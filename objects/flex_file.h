// The system's "flex" file for a direction's prefix.
#pragma once

#include "catalogue/records.h"
#include "platform/files.h"

namespace zx::objects {

// Copies the first file that matches "<systemPath>\<prefix>\flex.*" into the
// direction's folder under its name in lower case, overwriting; nothing
// when none matches. Answers the copy's failure, ERROR_SUCCESS otherwise.
LONG CopyFlexFile(platform::FileSystem& files, const catalogue::BaseRecord& systemRecord,
                  const catalogue::DirectionRecord& direction);

}  // namespace zx::objects
