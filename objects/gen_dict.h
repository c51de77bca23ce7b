// Putting a direction's general dictionary and flex file in place.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "platform/com.h"

namespace zx::objects {

// Opens, for writing, the key of one of the base's directions (its regKey)
// through the base's own key, once the base is found registered as loaded.
// kBaseNotRegistered when the base or the direction key is not there.
HRESULT OpenDirectionKey(const catalogue::BaseRecord& base, const std::string& regKey,
                         catalogue::RegistryKey& baseKey, catalogue::RegistryKey& key);

// The installation step of AddDirection for a new direction of base:
// creates its folder, installs the general dictionary from source when it
// is not empty (through the engine, writing "GenDict" and "NeedRebuild"),
// and copies the system's flex file for the prefix. S_OK; E_FAIL when the
// engine failed, after which nothing is written; the status of a registry
// or file step that failed.
HRESULT InstallDirectionFiles(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& base,
                              const catalogue::BaseRecord& systemRecord, catalogue::DirectionRecord& direction,
                              const std::string& source, LONG nLicNumb);

}  // namespace zx::objects
