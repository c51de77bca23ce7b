// Reading a saved base: the base description through ReadBaseInfo in a
// reading mode, then the files of every direction read into the direction's
// folder, progress after each file. The catalogue's bases are left to the
// caller.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "objects/interfaces.h"
#include "platform/com.h"
#include "storage/base_description.h"

namespace zx::storage {

// Opens the compound file for reading and reads the base from its root in
// mode Archive (the record's isPublic set by the caller).
HRESULT ReadBaseArchive(catalogue::Catalogue& catalogue, const std::string& path, catalogue::BaseRecord& record,
                        IZexEDProgress* sink);

// Reads "BaseInfo" in the mode, then the files in "Files". Before anything
// is made, what would be restored is checked: a missing "Files" or a missing
// storage there for a direction of the description fails with the status of
// opening it, and a file stream whose name is no plain file name
// (IsPlainFileName) with kFileNameRefused, so that nothing is ever written
// outside a direction's folder. In the registered modes the base and its
// directions are registered after the files are restored, so that a load
// that fails or is cut off leaves no listed base without its files. A stop
// by the sink is a success, with the files restored so far.
HRESULT ReadBaseStorage(catalogue::Catalogue& catalogue, IStorage* root, catalogue::BaseRecord& record,
                        IZexEDProgress* sink, ReadMode mode);

// Restores the files of every direction of the record from its storage in
// "Files" (which must be there) into the direction's folder.
HRESULT ReadBaseFiles(catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record, IStorage* files,
                      IZexEDProgress* sink);

// The number of file streams in the storages of the record's directions,
// ending at the first direction whose storage cannot be opened.
LONG CountStoredFiles(IStorage* files, const catalogue::BaseRecord& record);

// The stream's bytes into a new file (one of that name is replaced): E_FAIL
// when the file cannot be made or written, or when the stream holds fewer
// bytes than its size says; the stream's status when reading it fails.
HRESULT CopyStreamToFile(catalogue::Catalogue& catalogue, IStream* stream, const std::string& path);

}  // namespace zx::storage
