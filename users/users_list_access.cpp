#include "users/users_list_access.h"

#include <chrono>
#include <string>
#include <thread>

#include "catalogue/creating.h"
#include "platform/compound_files.h"
#include "platform/strings.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"
#include "users/users_list_files.h"

namespace zx::users {
namespace {

// How often a held list is tried again while waiting for it.
constexpr std::chrono::milliseconds kRetry{50};

// Opening the list, tried again while another program holds it, until the
// wait runs out; the holder is told of once.
template <class Open>
HRESULT OpenWaiting(const std::string& path, ListNotes* notes, Open open) {
  const std::chrono::milliseconds bound = notes ? notes->wait : kListWait;
  const auto until = std::chrono::steady_clock::now() + bound;
  bool told = false;
  for (;;) {
    const HRESULT status = open();
    if (!IsHeld(status) || std::chrono::steady_clock::now() >= until) return status;
    if (!told && notes && notes->onWait) notes->onWait(path);
    told = true;
    std::this_thread::sleep_for(kRetry);
  }
}

HRESULT OpenFile(const std::string& path, DWORD mode, ComPtr<IStorage>* root) {
  const HRESULT status = platform::OpenCompoundFile(path, mode, root->Put());
  if (FAILED(status)) return status;
  return *root ? S_OK : E_FAIL;
}

// "Users.dat" -> "Users", ".dat".
void SplitName(const std::string& fileName, std::string* title, std::string* extension) {
  const std::size_t dot = fileName.rfind('.');
  *title = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  *extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// Moves the damaged list into "Lost" as "Users (damaged 1).dat", or the
// first number whose name is free: no earlier copy is ever replaced.
HRESULT SetAside(const catalogue::Catalogue& catalogue, const char* fileName, const std::string& path,
                 std::string* keptAs) {
  platform::FileSystem& files = catalogue.Files();
  const std::string lost = catalogue::BasesFolderPath(catalogue, "Lost");
  files.MakeFolder(lost);  // there already is fine
  std::string title;
  std::string extension;
  SplitName(fileName, &title, &extension);
  for (int number = 1; number < 10000; ++number) {
    const std::string target = lost + "\\" + title + " (damaged " + std::to_string(number) + ")" + extension;
    if (files.MoveEntry(path, target)) {
      *keptAs = target;
      return S_OK;
    }
    if (files.LastError() != ERROR_ALREADY_EXISTS && files.LastError() != ERROR_FILE_EXISTS)
      return HRESULT_FROM_WIN32(files.LastError());
  }
  return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

}  // namespace

bool IsDamage(HRESULT status) {
  return status == STG_E_FILEALREADYEXISTS || status == STG_E_INVALIDHEADER || status == STG_E_DOCFILECORRUPT ||
         status == STG_E_OLDFORMAT || status == STG_E_OLDDLL;
}

bool IsMissing(HRESULT status) { return status == STG_E_FILENOTFOUND || status == STG_E_PATHNOTFOUND; }

bool IsHeld(HRESULT status) { return status == STG_E_SHAREVIOLATION || status == STG_E_LOCKVIOLATION; }

HRESULT ReadThrough(IStorage* storage) {
  // Running out of memory is never taken for damage.
  return OutOfMemoryBreaksOff(storage::RunStorageWork([&] { storage::ReadThroughStorage(storage); }));
}

HRESULT ReadThroughChild(IStorage* parent, const std::u16string& name, DWORD type) {
  return OutOfMemoryBreaksOff(storage::RunStorageWork([&] { storage::ReadThroughChild(parent, name, type); }));
}

HRESULT OpenListForReading(const catalogue::Catalogue& catalogue, const char* fileName, ListNotes* notes,
                           ComPtr<IStorage>* root) {
  const std::string path = catalogue::BasesFolder(catalogue) + "\\" + fileName;
  std::u16string wide;
  HRESULT status = HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
  if (platform::ToUtf16Exact(path, &wide))
    status = OpenWaiting(path, notes, [&] { return OpenFile(path, kOpenForReading, root); });
  if (FAILED(status) && !IsMissing(status) && notes) notes->unreadable.push_back({path, status});
  return status;
}

HRESULT OpenListForWriting(const catalogue::Catalogue& catalogue, const char* fileName, ListNotes* notes,
                           ComPtr<IStorage>* root, bool create) {
  const std::string path = UsersListPath(catalogue, fileName);
  std::u16string wide;
  if (!platform::ToUtf16Exact(path, &wide)) return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
  // Twice at most: a list that another program makes between the open and
  // the creation here is opened then.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Read through first, on its own: some implementations open a damaged
    // file for writing without a word and fail only at the writes.
    HRESULT status = OpenWaiting(path, notes, [&] { return OpenFile(path, kOpenForReading, root); });
    if (SUCCEEDED(status)) {
      status = ReadThrough(root->Get());
      root->Reset();
      // A file that opens but does not read back whole is damaged, whatever
      // the part that failed answered.
      if (FAILED(status) && !IsHeld(status) && status != STG_E_ACCESSDENIED && status != E_ACCESSDENIED)
        status = IsDamage(status) ? status : STG_E_DOCFILECORRUPT;
      if (SUCCEEDED(status)) status = OpenWaiting(path, notes, [&] { return OpenFile(path, kOpenForWriting, root); });
      if (SUCCEEDED(status)) return S_OK;
    }
    if (!create || (!IsMissing(status) && !IsDamage(status))) return status;
    if (IsDamage(status)) {
      std::string keptAs;
      const HRESULT moved = SetAside(catalogue, fileName, path, &keptAs);
      if (FAILED(moved)) return status;
      if (notes) notes->setAside.push_back({path, keptAs, status});
    }
    // Made only where no file is: never over one that appeared meanwhile.
    status = platform::CreateCompoundFile(path, kOpenForWriting, root->Put());
    if (SUCCEEDED(status)) return *root ? S_OK : E_FAIL;
    if (status != STG_E_FILEALREADYEXISTS) return status;
  }
  return STG_E_FILEALREADYEXISTS;
}

}  // namespace zx::users
