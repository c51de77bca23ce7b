/*
 * Joins base folder and prefix: "C:\B" and "ER" give "C:\B\ER\".
 */
#include "catalogue/records.h"

namespace zx::catalogue {

std::string DirectionPath(const std::string& basePath, const std::string& prefix) {
  return basePath + "\\" + prefix + "\\";
}

}  // namespace zx::catalogue
