// Finding a folder's entry without regard to case, on the Linux build.
//
// Each folder asked about is listed once into an index from the folded name
// to its spellings; the index then follows every change to the folder
// through the kernel's notifications (inotify), which the kernel queues
// before the changing call returns, whichever process made it. So a lookup
// sees every change that was finished before it began, the file layer's own
// and any other program's, without listing the folder again.
//
// An index is only kept for a folder on a local file system (where every
// change goes through this kernel), is checked against the folder's device
// and inode at every lookup (a folder moved away or replaced is listed
// anew), and is dropped when the kernel's queue overflows, after a fork, or
// when its watch ends. Where none of this is available the folder is listed
// at every lookup, as before.
#pragma once

#include <string>

namespace zx::platform {

// The entry of the native folder whose name equals part without regard to
// case (FoldFileName); the smallest such name when the folder holds several,
// so that the choice does not depend on the order of the folder on disk.
// False when there is none or the folder cannot be read.
bool FindNoCase(const std::string& folder, const std::string& part, std::string* found);

}  // namespace zx::platform
