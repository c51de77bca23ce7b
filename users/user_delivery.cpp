#include "users/user_delivery.h"

#include <limits>

#include "catalogue/registered_base.h"
#include "platform/bases_lock.h"
#include "platform/com_ptr.h"
#include "storage/base_description.h"
#include "storage/base_inspection.h"
#include "storage/base_reader.h"
#include "users/users_list_files.h"

namespace zx::users {

HRESULT FileForUser(const catalogue::Catalogue& catalogue, const catalogue::BaseRecord& record,
                    const std::string& user, std::int32_t* number, ListNotes* notes) {
  std::u16string element;
  if (!UserElementName(user, &element)) return E_FAIL;
  ComPtr<IStorage> root;
  const HRESULT opened = OpenListForWriting(catalogue, kBackupList, notes, &root);
  if (FAILED(opened)) return opened;
  ComPtr<IStorage> userStorage;
  if (FAILED(OpenStorage(root.Get(), element, kOpenForWriting, &userStorage)) &&
      FAILED(CreateStorage(root.Get(), element, &userStorage)))
    return E_FAIL;
  const std::int32_t largest = LargestNumber(userStorage.Get());
  if (largest == std::numeric_limits<std::int32_t>::max()) return STG_E_FILEALREADYEXISTS;
  ComPtr<IStorage> numbered;
  HRESULT status = CreateStorage(userStorage.Get(), NumberName(largest + 1), &numbered);
  if (FAILED(status)) return status;
  status = storage::WriteBaseInfo(record, numbered.Get());
  if (FAILED(status)) return status;
  numbered.Reset();
  userStorage.Reset();
  status = root->Commit(STGC_OVERWRITE);
  if (FAILED(status)) return status;
  if (number) *number = largest + 1;
  return S_OK;
}

HRESULT LoadBaseFromStorage2(catalogue::Catalogue& catalogue, IStorage* storage, const std::string& user,
                             bool isPublic, IZexEDProgress* sink, ListNotes* notes) {
  // A name the file cannot hold fails before the base's files are unpacked,
  // so that nothing is left behind for a delivery that cannot be filed.
  std::u16string element;
  if (!isPublic && !UserElementName(user, &element)) return E_FAIL;
  // A public delivery registers its base; either kind fills the base's
  // folder, which may be a registered base's.
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  // What a reader refuses is refused before the base's files are unpacked.
  storage::StoredBase stored;
  if (const HRESULT looked = storage::InspectBaseStorage(catalogue, storage, stored); FAILED(looked)) return looked;
  if (const HRESULT refused = storage::RefusedByReaders(stored, true); FAILED(refused)) return refused;
  if (catalogue::IsRegisteredUnder(catalogue, catalogue::BaseRoot(!isPublic), stored.uuid))
    return kRegisteredUnderOtherRoot;
  catalogue::BaseRecord record;
  const HRESULT read = storage::ReadBaseStorage(catalogue, storage, record, sink,
                                                isPublic ? storage::ReadMode::PublicStorage : storage::ReadMode::Storage);
  if (FAILED(read)) return read;
  if (isPublic) {
    record.isPublic = 1;
    catalogue.bases.Append(std::move(record));
    return S_OK;
  }
  return FileForUser(catalogue, record, user, nullptr, notes);
}

}  // namespace zx::users
