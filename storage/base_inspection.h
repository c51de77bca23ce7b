// What a base storage holds, seen as a reader on this machine would see it,
// without changing anything: the decoded name and identifier, each
// direction stream with its general dictionary and the files of its
// storage, and the elements a reader passes over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/com.h"

namespace zx::storage {

struct StoredFile {
  std::string name;
  std::uint64_t size = 0;
  bool plainName = true;  // false: a reader refuses the whole storage for it
};

struct StoredDirection {
  std::string prefix;                  // the stream's name
  std::optional<std::string> genDict;  // none when the stream is too long to be used
  bool known = false;                  // the system base of this machine has the direction
  bool hasStorage = false;             // "Files" holds its storage
  std::vector<StoredFile> files;       // in the order the storage lists them
};

struct StoredBase {
  std::string name;
  std::string uuid;
  bool infoTooLong = false;        // "Info" of 1024 bytes or more: a reader fails
  std::vector<StoredDirection> directions;  // every direction stream, in the storage's order
  std::vector<std::string> ignored;         // paths ("Files/de", "Extra") a reader passes over
};

// Why a reader on this machine refuses the storage looked through, S_OK when
// none does: E_FAIL for an "Info" of 1024 bytes or more,
// kStoredIdentifierRefused (where the stored identifier is kept) for one
// that is not a GUID in registry form, kFileNameRefused for a direction
// stream or a file of a known direction whose name is no plain file name,
// STG_E_FILENOTFOUND for a known direction without its storage in "Files".
HRESULT RefusedByReaders(const StoredBase& base, bool keepsIdentifier);

// Looks through the storage. Fails with the status a reader would meet
// first: no "BaseInfo", no "Info", no "Files", a name outside the code page.
HRESULT InspectBaseStorage(const catalogue::Catalogue& catalogue, IStorage* root, StoredBase& base);

}  // namespace zx::storage
