// The two users lists in the bases folder, "Users.dat" and "Backup.dat":
// compound files holding one storage per user, and in it one numbered
// storage per base description. Each is opened share-exclusive for the
// length of one operation only, so a file that another catalogue holds open
// is, for that operation, a file that is not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/com.h"
#include "platform/com_ptr.h"

namespace zx::users {

inline constexpr const char* kUsersList = "Users.dat";
inline constexpr const char* kBackupList = "Backup.dat";

// Open for writing, open for reading, and create (an element of the same
// name is replaced); all share-exclusive and direct.
inline constexpr DWORD kOpenForWriting = 0x12;
inline constexpr DWORD kOpenForReading = 0x10;
inline constexpr DWORD kCreate = 0x1012;

// The path of a users list in the bases folder; the bases folder is made on
// the way when it is missing.
std::string UsersListPath(const catalogue::Catalogue& catalogue, const char* fileName);

// The element name a user's storage has in the lists, or false when the
// compound file cannot hold the name as it is: empty, longer than 31
// UTF-16 units, holding \ / : or !, or not text of the system code page.
// A name refused here is never passed to the storage, so that no build
// stores it in some altered form.
bool UserElementName(std::string_view user, std::u16string* element);

// The decimal name of a numbered storage ("%d").
std::u16string NumberName(std::int64_t number);

// The number a numbered storage's name stands for: its leading decimal
// digits after blanks and a sign, 0 when there are none, held within the
// 32-bit range.
std::int32_t NumberOfName(std::u16string_view name);

// Throws std::bad_alloc for a status that says memory ran out (a storage
// short of memory included), so that running out of memory is never taken
// for a missing element; hands any other status back.
HRESULT OutOfMemoryBreaksOff(HRESULT status);

struct ListElement {
  std::u16string name;
  DWORD type = 0;  // STGTY_STORAGE, STGTY_STREAM, ...
};
// The direct children of a storage in the order it enumerates them, the walk
// ending at the first result of Next other than S_OK; false when the storage
// cannot be walked at all. Memory running out breaks the walk off with
// std::bad_alloc rather than end it early.
// With ended, the status the walk ended with: S_OK when it saw every child,
// else the failure of the enumeration or of its Next.
bool ListElements(IStorage* storage, std::vector<ListElement>* elements, HRESULT* ended = nullptr);

// The largest number that a storage element of the user's storage holds,
// -1 when it holds none or cannot be walked.
std::int32_t LargestNumber(IStorage* userStorage);

// Child storages by element name.
HRESULT OpenStorage(IStorage* parent, const std::u16string& name, DWORD mode, ComPtr<IStorage>* child);
HRESULT CreateStorage(IStorage* parent, const std::u16string& name, ComPtr<IStorage>* child);

const OLECHAR* Ole(const std::u16string& name);

}  // namespace zx::users
