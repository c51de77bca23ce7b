// The check every change to a base makes under the bases lock: is the base
// still registered where this catalogue loaded it from? Another program may
// have removed it, or moved it to the other root, since. The change then
// writes through the keys opened here, so that a key deleted in the meantime
// is refused by the registry (ERROR_KEY_DELETED) and never made again.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "catalogue/registry_key.h"

namespace zx::catalogue {

// The root of the registry entries of a public or a private base.
inline HKEY BaseRoot(bool isPublic) { return isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
inline HKEY BaseRoot(const BaseRecord& base) { return BaseRoot(base.isPublic != 0); }

// Opens the base's own key for writing: "...\Bases\<uuid>" below its root,
// or the system base's key. kBaseNotRegistered when it is not there.
HRESULT OpenRegisteredBase(const BaseRecord& base, RegistryKey& baseKey);

// Opens a key below the base's own key for writing, by its full path below
// the root (a direction's regKey, the "Directions" key), through the open
// base key. ERROR_FILE_NOT_FOUND as an HRESULT when it is missing.
HRESULT OpenBelowBase(const RegistryKey& baseKey, const std::string& baseKeyPath, const std::string& path,
                      RegistryKey& key);

// Whether a base of that identifier has its key under the root (its key
// below the bases key, the identifier compared as the registry compares key
// names):
// false only when the registry says there is none, a failure to read
// counting as there.
bool IsRegisteredUnder(const Catalogue& catalogue, HKEY root, const std::string& uuid);

// The path of the base's own key below its root, as OpenRegisteredBase opens it.
std::string RegisteredKeyPath(const BaseRecord& base);

}  // namespace zx::catalogue
