// The base description ("Info" and one stream per direction): written into
// any storage by WriteBaseInfo, read from any storage by ReadBaseInfo in one
// of the reading modes. Archives, client storages and the users lists all
// carry it.
#pragma once

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "platform/com.h"

namespace zx::storage {

// How a base description is read: its identity, public flag, registration
// and the form of its direction paths.
//
//   mode           name and uuid                  isPublic      registry entry   direction path
//   Archive        new uuid, stored name unique   as the caller  under its root   basePath\prefix
//   Storage        as stored                      0             none             basePath\prefix\ .
//   List           as stored                      0             none             basePath\prefix\ .
//   PublicStorage  as stored                      1             HKLM             basePath\prefix
//   UserBackup     as stored                      0             HKCU             basePath\prefix
//   Restore        as stored, identifier in       as the caller  under its root   basePath\prefix
//                  upper case
//
// In mode Restore (a machine's backup brought back) the caller also chooses
// the base's folder: a basePath it set is kept, so that a base being
// replaced keeps its own folder until the restored one is registered.
enum class ReadMode { Archive, Storage, List, PublicStorage, UserBackup, Restore };

// Archive, PublicStorage, UserBackup and Restore make registry entries.
bool IsRegisteredMode(ReadMode mode);

// Writes "Info" and, in the order of the record's directions, one stream per
// direction into the storage. Streams made before a failure stay.
HRESULT WriteBaseInfo(const catalogue::BaseRecord& record, IStorage* storage);

// Reads the base description in the storage into record, a new record
// whose isPublic the caller has set in mode Archive: decodes "Info", makes
// the base's folder in the bases folder, registers the base as the mode says
// and rebuilds its directions from the system base's directions of the same
// prefix, in the order the storage lists their streams. The catalogue's
// bases stay as they are; the caller decides whether to append the record.
//
// Failures: the status of a failing open of "Info" or of a direction stream;
// E_FAIL for an "Info" of 1024 bytes or more; kStoredIdentifierRefused, in
// the modes that take the stored identifier, when it is not a GUID in
// registry form (the empty one included), before any folder or key is made;
// the registry's status when a registered mode cannot write the base's or a
// direction's entry. What was made before a failure stays. In the
// registered modes call it under the bases lock (platform/bases_lock.h); an
// entry of the stored identifier already there is written again.
HRESULT ReadBaseInfo(catalogue::Catalogue& catalogue, IStorage* storage, catalogue::BaseRecord& record,
                     ReadMode mode);

// Gives a direction read in a registered mode its registry key, a copy of the
// system base's direction key of the same identifier below the record's
// "Directions" key, with "GenDict" and "EdBasePath" written, and sets the
// direction's name, prefix, path (without a final backslash) and regKey from
// it. The registry's status when the key cannot be opened or written.
HRESULT RegisterLoadedDirection(const catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                                const catalogue::BaseRecord& system, catalogue::DirectionRecord& direction);

}  // namespace zx::storage
