// Writing a base into a compound file or a client's storage: "BaseInfo"
// with the base description, "Files" with one storage per direction and one
// stream per saved file, progress after each file. The catalogue, the
// registry and the base's folders are only read.
#pragma once

#include <string>
#include <vector>

#include "catalogue/records.h"
#include "objects/interfaces.h"
#include "platform/com.h"
#include "platform/files.h"

namespace zx::storage {

// Creates the compound file (replacing one of that name) and writes the base
// into its root. A failure or a stop leaves the file with what was written.
HRESULT WriteBaseArchive(platform::FileSystem& files, const catalogue::BaseRecord& record,
                         const std::string& path, IZexEDProgress* sink);
// "BaseInfo" and "Files" in the storage; the storage is neither committed
// nor reverted. A stop by the sink is a success.
HRESULT WriteBaseStorage(platform::FileSystem& files, const catalogue::BaseRecord& record,
                         IStorage* root, IZexEDProgress* sink);
// One storage per direction in "Files", one stream per saved file.
HRESULT WriteBaseFiles(platform::FileSystem& files, const catalogue::BaseRecord& record,
                       IStorage* filesStorage, IZexEDProgress* sink);
// The number of files WriteBaseFiles writes from the disk as it is now.
LONG CountBaseFiles(platform::FileSystem& files, const catalogue::BaseRecord& record);
// The files WriteBaseFiles writes, in its order, as prefix, a backslash and
// the file's name (for showing progress).
std::vector<std::string> SavedFileNames(platform::FileSystem& files, const catalogue::BaseRecord& record);
// What a reader refuses is never written: S_OK, or kFileNameRefused when a
// direction's prefix or the name of a file that would be saved is no plain
// file name (storage/file_names.h), *refused (when given) becoming it as
// prefix, a backslash and the name. Saving checks this before it writes
// anything.
HRESULT CheckSavedNames(platform::FileSystem& files, const catalogue::BaseRecord& record,
                        std::string* refused = nullptr);
// The file's bytes into the stream: E_FAIL when the file cannot be opened or
// read, or ends before the length it had when opened; a failing write into
// the stream ends the copy with its status.
HRESULT CopyFileToStream(platform::FileSystem& files, const std::string& path, IStream* stream);

// Whether a file of a direction folder is saved: not for the extensions
// "al2", "bak", "id~", nor for a one-letter extension equal to the prefix's
// first letter; a file with the prefix as extension only when its title holds
// "flex", "gendict" or "pubdicts"; every other file. Case is ignored.
bool IsSavedFile(const std::string& name, const std::string& prefix);

}  // namespace zx::storage
