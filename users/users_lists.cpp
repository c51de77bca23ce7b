#include "users/users_lists.h"

#include <new>

#include "catalogue/creating.h"
#include "catalogue/identifier_set.h"
#include "catalogue/registered_base.h"
#include "platform/bases_lock.h"
#include "platform/com_ptr.h"
#include "platform/compound_files.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "storage/base_description.h"
#include "storage/statuses.h"
#include "users/users_list_files.h"

namespace zx::users {
namespace {

using catalogue::BaseRecord;
using catalogue::RecordList;

// The identifiers of a list of records, compared without regard to case.
catalogue::IdentifierSet UuidsOf(const RecordList<BaseRecord>& records) {
  catalogue::IdentifierSet uuids;
  uuids.Reserve(records.size());
  for (const BaseRecord& record : records) uuids.Insert(record.uuid);
  return uuids;
}

// Whether a private base of the catalogue is still one when its entry is
// written: registered as a private base, or, unregistered as it is when it
// came from a users list or a storage, still with its folder. A base that
// another program removed or made public since the catalogue was loaded is
// not.
bool StillPrivate(const catalogue::Catalogue& catalogue, const BaseRecord& base) {
  if (base.uuid.empty()) return catalogue.Files().FolderExists(base.basePath);
  if (catalogue::IsRegisteredUnder(catalogue, HKEY_CURRENT_USER, base.uuid)) return true;
  if (catalogue::IsRegisteredUnder(catalogue, HKEY_LOCAL_MACHINE, base.uuid)) return false;
  return catalogue.Files().FolderExists(base.basePath);
}

}  // namespace

HRESULT WriteUserEntry(const catalogue::Catalogue& catalogue, const std::string& user, ListNotes* notes) {
  // An entry written from a catalogue read in part would drop the user's
  // bases that were not read.
  const HRESULT allowed = catalogue::CheckBasesFolder(catalogue);
  if (FAILED(allowed)) return allowed;
  std::u16string element;
  // A user name the system code page cannot hold is refused as such.
  if (platform::ToUtf16Exact(user, &element) && !platform::CodePageHolds(element)) return storage::kNotInCodePage;
  if (!UserElementName(user, &element)) return STG_E_INVALIDNAME;
  // Under the lock no other program removes or moves a base while the entry
  // is made from what the registry holds.
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  ComPtr<IStorage> root;
  const HRESULT opened = OpenListForWriting(catalogue, kUsersList, notes, &root);
  if (FAILED(opened)) return opened;
  root->DestroyElement(Ole(element));  // no entry yet is fine
  ComPtr<IStorage> userStorage;
  const HRESULT created = CreateStorage(root.Get(), element, &userStorage);
  if (FAILED(created)) return created;

  HRESULT first = S_OK;
  std::int64_t counter = 0;
  for (std::size_t i = 1; i < catalogue.bases.size(); ++i) {
    const BaseRecord& base = catalogue.bases[i];
    if (base.isPublic != 0 || !StillPrivate(catalogue, base)) continue;
    ComPtr<IStorage> numbered;
    const std::u16string number = NumberName(counter++);
    HRESULT status = CreateStorage(userStorage.Get(), number, &numbered);
    if (SUCCEEDED(status)) status = storage::WriteBaseInfo(base, numbered.Get());
    if (FAILED(status) && numbered) {
      // No description half written (a name the code page cannot hold).
      numbered.Reset();
      userStorage->DestroyElement(Ole(number));
    }
    if (FAILED(status) && notes) notes->leftOut.push_back({base.name, status});
    if (FAILED(status) && SUCCEEDED(first)) first = status;
  }
  userStorage.Reset();
  const HRESULT committed = root->Commit(STGC_OVERWRITE);
  if (FAILED(committed) && notes) notes->leftOut.clear();  // the entry itself may be short
  return FAILED(committed) ? committed : first;
}

// The list is walked once: what is decoded is also read through, and what
// is not (elements of the wrong kind, users whose name names no one) is read
// through all the same, so that damage anywhere in the file is told.
HRESULT ReadUserList(catalogue::Catalogue& catalogue, const char* fileName, RecordList<BaseRecord>& list,
                     catalogue::IdentifierSet& held, ListNotes* notes) {
  ComPtr<IStorage> root;
  const HRESULT opened = OpenListForReading(catalogue, fileName, notes, &root);
  if (IsMissing(opened)) return S_OK;
  if (FAILED(opened)) return opened;
  // The first failure of the file's reading: a walk that broke off in
  // damage lists less than the file holds.
  HRESULT whole = S_OK;
  const auto broke = [&](HRESULT status) {
    if (FAILED(status) && SUCCEEDED(whole)) whole = status;
  };
  std::vector<ListElement> users;
  HRESULT ended = S_OK;
  ListElements(root.Get(), &users, &ended);
  broke(ended);
  for (const ListElement& user : users) {
    if (user.type != STGTY_STORAGE) {
      broke(ReadThroughChild(root.Get(), user.name, user.type));
      continue;
    }
    ComPtr<IStorage> userStorage;
    const HRESULT userOpened = OutOfMemoryBreaksOff(OpenStorage(root.Get(), user.name, kOpenForReading, &userStorage));
    if (FAILED(userOpened)) {
      broke(userOpened);
      continue;
    }
    std::string owner;
    // A name without a form in the system code page would name no user.
    const bool named = platform::CodePageHolds(user.name) && platform::FromUtf16Exact(user.name, &owner);
    std::vector<ListElement> numbers;
    ListElements(userStorage.Get(), &numbers, &ended);
    broke(ended);
    for (const ListElement& number : numbers) {
      if (!named || number.type != STGTY_STORAGE) {
        broke(ReadThroughChild(userStorage.Get(), number.name, number.type));
        continue;
      }
      ComPtr<IStorage> description;
      const HRESULT described =
          OutOfMemoryBreaksOff(OpenStorage(userStorage.Get(), number.name, kOpenForReading, &description));
      if (FAILED(described)) {
        broke(described);
        continue;
      }
      broke(ReadThrough(description.Get()));
      BaseRecord record;
      if (FAILED(storage::ReadBaseInfo(catalogue, description.Get(), record, storage::ReadMode::List))) continue;
      record.owner = owner;
      if (held.Insert(record.uuid)) list.Append(std::move(record));
    }
  }
  if (FAILED(whole) && notes) notes->unreadable.push_back({catalogue::BasesFolder(catalogue) + "\\" + fileName, whole});
  return whole;
}

HRESULT AddAllBases(catalogue::Catalogue& catalogue, ListNotes* notes) {
  HRESULT first = S_OK;
  // The descriptions are read against the catalogue, which must be whole,
  // and the lists lie in the bases folder, which must be there.
  const HRESULT allowed = catalogue::CheckBasesFolder(catalogue);
  if (FAILED(allowed)) return allowed;
  try {
    const bool noCurrentUser = catalogue.currentUser.empty();
    // Position 0, the system base, is never a private base.
    for (std::size_t i = 1; i < catalogue.bases.size();) {
      BaseRecord& base = catalogue.bases[i];
      if (base.isPublic == 0 && noCurrentUser) {
        catalogue.bases.Remove(i);  // only from this list: the registry and the folder stay
        continue;
      }
      if (base.isPublic == 0) base.owner = catalogue.currentUser;
      ++i;
    }
    // The catalogue's own bases are held first: a listed base with the
    // identifier of one of them is not read in again.
    catalogue::IdentifierSet held = UuidsOf(catalogue.bases);
    RecordList<BaseRecord> found;
    {
      // The folders the descriptions are given when missing are named by no
      // registry entry: they reach the disk together, one sync in all.
      platform::SyncBatch folders;
      for (const char* fileName : {kBackupList, kUsersList}) {
        const HRESULT read = ReadUserList(catalogue, fileName, found, held, notes);
        if (FAILED(read) && SUCCEEDED(first)) first = read;
      }
    }
    catalogue.bases.Reserve(catalogue.bases.size() + found.size());
    // The records found are moved, not copied: the list of them goes.
    for (std::size_t at = 0; at < found.size(); ++at) catalogue.bases.TakeFrom(found, at);
  } catch (const std::bad_alloc&) {
    // What was added before memory ran out stays.
    return E_OUTOFMEMORY;
  }
  return first;
}

HRESULT EndEditMode(catalogue::Catalogue& catalogue, ListNotes* notes) {
  if (catalogue.editMode == 0) return S_OK;
  const HRESULT written = WriteUserEntry(catalogue, catalogue.editUser, notes);
  catalogue.editMode = 0;
  return written;
}

void FinalRelease(const catalogue::Catalogue& catalogue, ListNotes* notes) noexcept {
  if (catalogue.editMode == 0) return;
  try {
    WriteUserEntry(catalogue, catalogue.editUser, notes);
  } catch (...) {
    // The release reports nothing.
  }
}

}  // namespace zx::users
