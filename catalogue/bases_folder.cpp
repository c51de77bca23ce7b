// The bases folder: beside the system base's folder, named "Bases".
#include "catalogue/creating.h"

namespace zx::catalogue {

std::string BasesFolder(const Catalogue& catalogue) {
  BaseRecord system;
  catalogue.GetCopy(0, system);
  // The system folder's path up to and including its last backslash; with
  // none, the bases folder is relative to the current folder.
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
