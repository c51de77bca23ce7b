#include "objects/gen_dict_aside.h"

namespace zx::objects {

std::string GenDictAside(const std::string& target) { return target + ".previous"; }

HRESULT SettleGenDictAside(platform::FileSystem& files, const std::string& lostFolder, const std::string& baseUuid,
                           const std::string& target, std::string* where) {
  if (where) where->clear();
  const std::string aside = GenDictAside(target);
  if (!files.FileExists(aside)) return S_OK;
  if (!files.FileExists(target)) {
    if (!files.MoveEntry(aside, target)) return HRESULT_FROM_WIN32(files.LastError());
    if (where) *where = target;
    return S_OK;
  }
  files.MakeFolder(lostFolder);  // there already is fine
  const std::size_t slash = target.find_last_of('\\');
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int number = 1; number < 10000; ++number) {
    const std::string kept = lostFolder + "\\" + (baseUuid.empty() ? std::string("System") : baseUuid) + " " + leaf +
                             " (previous " + std::to_string(number) + ")";
    if (files.MoveEntry(aside, kept)) {
      if (where) *where = kept;
      return S_OK;
    }
    if (files.LastError() != ERROR_ALREADY_EXISTS && files.LastError() != ERROR_FILE_EXISTS)
      return HRESULT_FROM_WIN32(files.LastError());
  }
  return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

}  // namespace zx::objects
