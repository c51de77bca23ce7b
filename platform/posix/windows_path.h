// Windows paths on the Linux build: the drive letters map to folders (C: to
// the platform root's drive_c, Z: to "/", any other letter to the root's
// drive_<letter>), backslashes and slashes both separate, and each part is
// looked up without regard to case where the exact spelling is missing, as
// Wine does on Unix file systems.
#pragma once

#include <string>

namespace zx::platform {

struct MappedPath {
  std::string native;   // the POSIX path; empty when the path cannot be mapped
  bool isDriveRoot = false;
  // Whether the last part was found (as spelled or without regard to case):
  // the entry was there when the path was mapped.
  bool exists = false;
};

// "." parts are dropped and ".." goes up one part but never above the
// drive's folder ("C:\..\..\etc" is C:\etc, as Windows reads it); trailing
// dots and blanks of a part are dropped, as Windows drops them. A path
// without a drive letter is taken relative to the current folder; a path
// that starts with one separator is on drive C:. Empty paths and network
// paths ("\\server\share") cannot be mapped.
MappedPath MapWindowsPath(const std::string& windowsPath);

// The POSIX path of a Windows path with every part as it is spelled, looked
// up nowhere: what MapWindowsPath answers when the path is there as spelled.
// Empty when the path cannot be mapped.
std::string SpelledPath(const std::string& windowsPath);

// Upper-case folding of a name for comparing and ordering file names, as
// Wine orders a folder's entries.
std::u16string FoldFileName(const std::string& name);

}  // namespace zx::platform
