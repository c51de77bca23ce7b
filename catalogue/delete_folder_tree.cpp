// Deleting a base's folder with everything in it, without ever walking
// through a link or junction to what lies outside the folder.
#include "catalogue/removing.h"

namespace zx::catalogue {
namespace {

// A link goes as itself: RemoveFolder takes away a link to a folder (or a
// junction) and never what it leads to, RemoveFile a link to a file.
void RemoveLink(platform::FileSystem& files, const platform::FolderEntry& link) {
  if (link.isFolder) {
    files.RemoveFolder(link.fullPath);
  } else {
    files.RemoveFile(link.fullPath);
  }
}

void DeleteContentsAndFolder(platform::FileSystem& files, const std::string& folder) {
  for (const platform::FolderEntry& entry : files.ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isLink) {
      RemoveLink(files, entry);
    } else if (entry.isFolder) {
      DeleteContentsAndFolder(files, entry.fullPath);
    } else {
      files.RemoveFile(entry.fullPath);  // a file that stays keeps its folders
    }
  }
  files.RemoveFolder(folder);  // goes only when it is empty by now
}

}  // namespace

void DeleteFolderTree(platform::FileSystem& files, const std::string& folder) {
  std::string self = folder;
  while (!self.empty() && (self.back() == '\\' || self.back() == '/')) self.pop_back();
  // Listed without a wildcard, a path gives its own entry: a folder that is a
  // link is removed as a link, not emptied.
  if (!self.empty()) {
    for (const platform::FolderEntry& entry : files.ListFolder(self)) {
      if (entry.isLink) {
        platform::FolderEntry link = entry;
        link.fullPath = self;
        RemoveLink(files, link);
        return;
      }
    }
  }
  DeleteContentsAndFolder(files, folder);
}

}  // namespace zx::catalogue
