#include "storage/base_restore.h"

#include <string>

#include "catalogue/creating.h"
#include "catalogue/folder_guard.h"
#include "catalogue/removing.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "storage/base_format.h"
#include "storage/description_steps.h"
#include "storage/statuses.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

using catalogue::BaseRecord;

// The bases registered now, as the next program would list them, that carry
// the identifier. Fails when the stored name is another base's.
std::vector<BaseRecord> RegisteredNow(const catalogue::Catalogue& catalogue, const std::string& uuid,
                                      const std::string& name) {
  catalogue::Catalogue now(catalogue.Env());
  now.Load();
  if (FAILED(now.Failure().status)) Fail(now.Failure().status);
  std::vector<BaseRecord> same;
  for (std::size_t at = 0; at < now.bases.size(); ++at) {
    const BaseRecord& base = now.bases[at];
    if (at > 0 && platform::EqualNoCase(base.uuid, uuid)) {
      same.push_back(base);
    } else if (platform::EqualNoCase(base.name, name)) {
      Fail(kNameTaken);
    }
  }
  return same;
}

// A folder in the bases folder named by a new identifier, where nothing is.
std::string SpareFolder(const catalogue::Catalogue& catalogue) {
  HRESULT made = S_OK;
  const std::string other = catalogue::NewGuid(catalogue, &made);
  if (other.empty()) Fail(FAILED(made) ? made : E_FAIL);
  return catalogue::BasesFolderPath(catalogue, other);
}

void Move(platform::FileSystem& files, const std::string& from, const std::string& to) {
  if (!files.MoveEntry(from, to)) Fail(HRESULT_FROM_WIN32(files.LastError()));
}

void DeleteFolder(platform::FileSystem& files, const std::string& folder) {
  catalogue::DeleteFolderTree(files, folder);
  files.RemoveFolder(folder);
}

}  // namespace

HRESULT RestoreBaseStorage(catalogue::Catalogue& catalogue, IStorage* root, bool isPublic, bool replace,
                           BaseRecord& record, IZexEDProgress* sink, RestoreOutcome& outcome) {
  outcome = RestoreOutcome();
  // The restored folders and files reach the disk together, one sync per
  // folder, before anything in the registry changes.
  platform::SyncBatch batch;
  std::vector<BaseRecord> same;
  std::string target;  // the folder named by the identifier, where the base ends
  ComPtr<IStorage> files;
  bool madeFolder = false;
  // Up to the restored files nothing registered is touched, and a failure
  // takes away the folder made for them. When the identifier's folder is
  // taken (the replaced base's, or what an earlier run left) the files go
  // into a spare folder first, so that nothing already on disk is written
  // into.
  const HRESULT read = RunStorageWork([&] {
    if (!root) Fail(E_POINTER);
    ComPtr<IStorage> baseInfo = OpenChildStorage(root, ElementName(kBaseInfo));
    files = OpenChildStorage(root, ElementName(kFiles));
    CheckStoredFiles(catalogue, baseInfo.Get(), files.Get());
    const InfoValues stored = ReadStoredInfo(baseInfo.Get());
    if (!IsRegistryGuid(stored.uuid) || stored.name.empty()) Fail(kStoredIdentifierRefused);
    Check(catalogue::CheckBasesFolder(catalogue));
    same = RegisteredNow(catalogue, RegistryFormGuid(stored.uuid), stored.name);
    if (!same.empty() && !replace) Fail(kBaseOnMachine);

    target = catalogue::BasesFolderPath(catalogue, RegistryFormGuid(stored.uuid));
    record = BaseRecord();
    record.isPublic = isPublic ? 1 : 0;
    record.basePath = catalogue.Files().FolderExists(target) ? SpareFolder(catalogue) : target;
    madeFolder = true;
    ReadDescription(catalogue, baseInfo.Get(), record, ReadMode::Restore);
    baseInfo.Reset();
    outcome.stopped = ReadFiles(catalogue, record, files.Get(), sink);
    files.Reset();
  });
  files.Reset();
  if (FAILED(read) || outcome.stopped) {
    if (madeFolder) DeleteFolder(catalogue.Files(), record.basePath);
    return read;
  }

  return RunStorageWork([&] {
    if (!batch.Flush()) Fail(STG_E_WRITEFAULT);
    // The replaced base leaves the listing before the restored one enters
    // it, so that one identifier is never listed twice; its folder stays
    // until the restored base is registered.
    for (const BaseRecord& old : same) {
      Check(catalogue::DeleteBaseKeys(catalogue.Registry(), old));
      for (std::size_t at = catalogue.bases.size(); at-- > 1;)
        if (platform::EqualNoCase(catalogue.bases[at].uuid, old.uuid)) catalogue.bases.Remove(at);
    }
    outcome.replaced = same;
    // The restored files into the identifier's folder (the users lists know
    // a base's folder by its identifier), what was there moved aside whole.
    std::string aside;
    if (!catalogue::SameFolder(record.basePath, target)) {
      aside = SpareFolder(catalogue);
      Move(catalogue.Files(), target, aside);
      Move(catalogue.Files(), record.basePath, target);
      record.basePath = target;
      if (!batch.Flush()) Fail(STG_E_WRITEFAULT);
    }
    RegisterDescription(catalogue, record);
    // Only now the replaced base's own folder goes; a folder that an earlier
    // run left where the restored base now is stays aside, unlisted.
    for (const BaseRecord& old : same) {
      const std::string folder = catalogue::SameFolder(old.basePath, target) ? aside : old.basePath;
      if (!folder.empty() && catalogue::MayDeleteFolder(catalogue, folder, std::string()))
        DeleteFolder(catalogue.Files(), folder);
    }
  });
}

}  // namespace zx::storage
