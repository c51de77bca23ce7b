// The two halves of ReadBaseInfo, for the readers that restore a base's
// files between them: a registered base becomes visible only once what it
// points at is there.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "objects/interfaces.h"
#include "platform/com.h"
#include "storage/base_description.h"
#include "storage/base_format.h"

namespace zx::storage {

// The name and identifier that the storage's "Info" holds, decoded as every
// reader decodes them. Throws a StorageFailure: the status of opening
// "Info", E_FAIL when it holds 1024 bytes or more.
InfoValues ReadStoredInfo(IStorage* storage);

// The identifier with its hexadecimal digits in upper case, the form in
// which the component makes and registers identifiers.
std::string RegistryFormGuid(std::string_view uuid);

// What a reading will restore, checked before anything is made: every
// direction the description in baseInfo names (a stream named like a
// direction of the system base) has its storage in files, and every file
// stream there has a plain file name (else kFileNameRefused). Throws a
// StorageFailure.
void CheckStoredFiles(const catalogue::Catalogue& catalogue, IStorage* baseInfo, IStorage* files);

// Restores the files of every direction of the record from its storage in
// files into the direction's folder, progress to the sink after each file.
// True when the sink stopped it. Throws a StorageFailure.
bool ReadFiles(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record, IStorage* files,
               IZexEDProgress* sink);

// Everything ReadBaseInfo does but the registry: identity, folder, public
// flag, regKey and the directions with the paths and keys their mode gives
// them. Throws a StorageFailure.
void ReadDescription(catalogue::Catalogue& catalogue, IStorage* storage, catalogue::BaseRecord& record, ReadMode mode);

// The base's registry entry and its directions' keys (the registered modes;
// an entry of that identifier already there is written again). Call it under
// the bases lock. Throws a StorageFailure.
void RegisterDescription(const catalogue::Catalogue& catalogue, catalogue::BaseRecord& record);

}  // namespace zx::storage
