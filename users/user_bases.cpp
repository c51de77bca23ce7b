#include "users/user_bases.h"

#include <new>
#include <vector>

#include "catalogue/creating.h"
#include "catalogue/registered_base.h"
#include "platform/compound_files.h"
#include "platform/bases_lock.h"
#include "platform/com_ptr.h"
#include "platform/strings.h"
#include "storage/base_description.h"
#include "storage/base_format.h"
#include "users/users_list_files.h"
#include "users/users_lists.h"

namespace zx::users {
namespace {

using catalogue::BaseRecord;

// The first base of that name from position 1 on, -1 when none: a base
// named like the system base takes the place of the next base of that name
// or goes to the end, never to position 0.
long PositionToReplace(const catalogue::Catalogue& catalogue, const std::string& name) {
  for (std::size_t i = 1; i < catalogue.bases.size(); ++i)
    if (platform::EqualNoCase(catalogue.bases[i].name, name)) return static_cast<long>(i);
  return -1;
}

// The identifier a description's "Info" stores, empty when it cannot be
// read (the reading then fails on its own).
std::string StoredIdentifier(IStorage* description) {
  ComPtr<IStream> info;
  if (FAILED(OutOfMemoryBreaksOff(description->OpenStream(Ole(std::u16string(u"Info")), nullptr, kOpenForReading, 0,
                                                          info.Put()))) ||
      !info)
    return {};
  std::string bytes(storage::kInfoReadSize, '\0');
  ULONG read = 0;
  if (FAILED(OutOfMemoryBreaksOff(info->Read(bytes.data(), storage::kInfoReadSize, &read)))) return {};
  bytes.resize(read);
  return storage::LastValues(storage::DecodeInfo(bytes)).uuid;
}

}  // namespace

void RenameClashingPrivateBases(catalogue::Catalogue& catalogue, const std::string& user) {
  for (std::size_t i = 0; i < catalogue.bases.size(); ++i) {
    BaseRecord& base = catalogue.bases[i];
    if (base.isPublic != 0) continue;
    for (std::size_t j = 0; j < catalogue.bases.size(); ++j) {
      const BaseRecord& other = catalogue.bases[j];
      if (!platform::EqualNoCase(other.name, base.name) || platform::EqualNoCase(other.uuid, base.uuid)) continue;
      std::string name = base.name + " (" + user + ")";
      for (long counter = 1; catalogue.NameExists(name); ++counter)
        name = base.name + std::to_string(counter) + " (" + user + ")";
      base.name = name;
      break;
    }
  }
}

HRESULT LoadUserBases(catalogue::Catalogue& catalogue, const std::string& user, ListNotes* notes) {
  // Without an installed system there is no list to load from, and a
  // catalogue read in part is no ground to register bases on.
  const HRESULT allowed = catalogue::CheckBasesFolder(catalogue);
  if (FAILED(allowed)) return allowed;
  catalogue.currentUser = user;
  RenameClashingPrivateBases(catalogue, user);

  std::u16string element;
  // A name the file cannot hold has no storage there.
  if (!UserElementName(user, &element)) return S_FALSE;
  // The bases filed for the user are registered under the lock.
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return E_FAIL;
  // Running out of memory breaks the call off wherever it happens, never
  // passing for a missing file or storage, and never skipping a description
  // that would then be destroyed with the user's storage: what was
  // delivered stays for the next call, which registers again what this one
  // registered.
  // A damaged "Backup.dat" is no empty one: the call fails, the file kept
  // as it is.
  ComPtr<IStorage> root;
  const HRESULT opened = OutOfMemoryBreaksOff(OpenListForWriting(catalogue, kBackupList, notes, &root, false));
  if (IsDamage(opened)) return opened;
  if (FAILED(opened)) return S_FALSE;
  ComPtr<IStorage> userStorage;
  if (FAILED(OutOfMemoryBreaksOff(OpenStorage(root.Get(), element, kOpenForWriting, &userStorage)))) return S_FALSE;
  std::vector<ListElement> elements;
  if (!ListElements(userStorage.Get(), &elements)) return S_FALSE;

  bool loaded = false;
  for (const ListElement& numbered : elements) {
    if (numbered.type != STGTY_STORAGE) continue;
    ComPtr<IStorage> description;
    if (FAILED(OutOfMemoryBreaksOff(OpenStorage(userStorage.Get(), numbered.name, kOpenForWriting, &description))))
      continue;
    // A base registered as a public one stays that: its identifier is never
    // registered under both roots.
    if (catalogue::IsRegisteredUnder(catalogue, HKEY_LOCAL_MACHINE, StoredIdentifier(description.Get()))) continue;
    BaseRecord record;
    if (FAILED(OutOfMemoryBreaksOff(
            storage::ReadBaseInfo(catalogue, description.Get(), record, storage::ReadMode::UserBackup))))
      continue;
    record.owner = user;
    const long at = PositionToReplace(catalogue, record.name);
    if (at >= 0) {
      catalogue.bases.Replace(static_cast<std::size_t>(at), std::move(record));
    } else {
      catalogue.bases.Append(std::move(record));
    }
    loaded = true;
  }
  userStorage.Reset();
  // The user's descriptions go, those that could not be loaded too.
  root->DestroyElement(Ole(element));
  root.Reset();
  if (loaded) WriteUserEntry(catalogue, user, notes);
  return S_OK;
}

}  // namespace zx::users
