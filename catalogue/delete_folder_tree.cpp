// Deleting a base's folder with everything in it, without ever walking
// through a link or junction to what lies outside the folder.
#include "catalogue/folder_guard.h"
#include "catalogue/removing.h"

namespace zx::catalogue {
namespace {

// Keeps the first failure of the file layer.
void Note(platform::FileSystem& files, bool done, LONG& failure) {
  if (!done && failure == ERROR_SUCCESS) failure = static_cast<LONG>(files.LastError());
}

// A link goes as itself: RemoveFolder takes away a link to a folder (or a
// junction) and never what it leads to, RemoveFile a link to a file.
void RemoveLink(platform::FileSystem& files, const platform::FolderEntry& link, LONG& failure) {
  Note(files, link.isFolder ? files.RemoveFolder(link.fullPath) : files.RemoveFile(link.fullPath), failure);
}

void DeleteContentsAndFolder(platform::FileSystem& files, const std::string& folder, LONG& failure) {
  for (const platform::FolderEntry& entry : files.ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isLink) {
      RemoveLink(files, entry, failure);
    } else if (entry.isFolder) {
      DeleteContentsAndFolder(files, entry.fullPath, failure);
    } else {
      Note(files, files.RemoveFile(entry.fullPath), failure);  // a file that stays keeps its folders
    }
  }
  // Goes only when it is empty by now; a folder that was not there is no failure.
  if (!files.RemoveFolder(folder)) {
    const LONG error = static_cast<LONG>(files.LastError());
    if (failure == ERROR_SUCCESS && files.FolderExists(folder)) failure = error;
  }
}

}  // namespace

LONG DeleteFolderTree(platform::FileSystem& files, const std::string& folder) {
  // Whoever calls it, a drive's root or a path without a place of its own is
  // never emptied.
  if (FolderParts(folder).size() < 2) return ERROR_ACCESS_DENIED;
  LONG failure = ERROR_SUCCESS;
  std::string self = folder;
  while (!self.empty() && (self.back() == '\\' || self.back() == '/')) self.pop_back();
  // Listed without a wildcard, a path gives its own entry: a folder that is a
  // link is removed as a link, not emptied.
  if (!self.empty()) {
    for (const platform::FolderEntry& entry : files.ListFolder(self)) {
      if (entry.isLink) {
        platform::FolderEntry link = entry;
        link.fullPath = self;
        RemoveLink(files, link, failure);
        return failure;
      }
    }
  }
  DeleteContentsAndFolder(files, folder, failure);
  // A folder that could not even be listed is still there.
  if (failure == ERROR_SUCCESS && files.FolderExists(folder)) failure = ERROR_ACCESS_DENIED;
  return failure;
}

}  // namespace zx::catalogue
