// The bases folder: beside the system base's folder, named "Bases".
#include "catalogue/creating.h"

namespace zx::catalogue {
namespace {

// "X:\..." or "\\server\...": a path that names the same folder whatever
// the current folder is.
bool IsFullPath(const std::string& path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && path[2] == '\\';
  return drive || path.rfind("\\\\", 0) == 0;
}

}  // namespace

HRESULT CheckInstalledSystem(const Catalogue& catalogue) {
  BaseRecord system;
  if (!catalogue.GetCopy(0, system) || !IsFullPath(system.basePath)) return kNoInstalledSystem;
  return S_OK;
}

HRESULT CheckBasesFolder(const Catalogue& catalogue) {
  if (FAILED(catalogue.Failure().status)) return catalogue.Failure().status;
  return CheckInstalledSystem(catalogue);
}

std::string BasesFolder(const Catalogue& catalogue) {
  BaseRecord system;
  catalogue.GetCopy(0, system);
  // The system folder's path up to and including its last backslash (a full
  // path, as CheckBasesFolder has made sure).
  const std::size_t slash = system.basePath.find_last_of('\\');
  const std::string prefix = slash == std::string::npos ? std::string() : system.basePath.substr(0, slash + 1);
  return prefix + "Bases";
}

std::string BasesFolderPath(const Catalogue& catalogue, const std::string& name) {
  const std::string basesFolder = BasesFolder(catalogue);
  catalogue.Files().MakeFolder(basesFolder);  // an existing folder is fine
  return basesFolder + "\\" + name;
}

}  // namespace zx::catalogue
