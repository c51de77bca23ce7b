#include "objects/flex_file.h"

#include <string>
#include <vector>

namespace zx::objects {
namespace {

// Lower case as the run-time library makes it in its default locale: the
// letters A to Z only.
std::string LowerCase(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

}  // namespace

LONG CopyFlexFile(platform::FileSystem& files, const catalogue::BaseRecord& systemRecord,
                  const catalogue::DirectionRecord& direction) {
  const std::string pattern = systemRecord.systemPath + "\\" + direction.prefix + "\\flex.*";
  const std::vector<platform::FolderEntry> found = files.ListFolder(pattern);
  if (found.empty()) return ERROR_SUCCESS;
  // The direction's path ends with a backslash; the doubled one counts as one.
  if (files.CopyOneFile(found.front().fullPath, direction.path + "\\" + LowerCase(found.front().name), false))
    return ERROR_SUCCESS;
  return static_cast<LONG>(files.LastError());
}

}  // namespace zx::objects
