// Putting a direction's general dictionary and flex file in place.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "platform/com.h"

namespace zx::objects {

// The root of a base's registry entries.
inline HKEY BaseRoot(const catalogue::BaseRecord& base) {
  return base.isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The installation step of AddDirection for a new direction of base:
// creates its folder, installs the general dictionary from source when it
// is not empty (through the engine, writing "GenDict" and "NeedRebuild"),
// and copies the system's flex file for the prefix. S_OK, or E_FAIL when
// the engine failed; nothing is written after an engine failure.
HRESULT InstallDirectionFiles(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& base,
                              const catalogue::BaseRecord& systemRecord, catalogue::DirectionRecord& direction,
                              const std::string& source, LONG nLicNumb);

}  // namespace zx::objects
