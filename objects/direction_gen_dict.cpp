// Replacing a direction's general dictionary, or taking it back to the
// default one.
#include "catalogue/creating.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "objects/direction_object.h"
#include "objects/engine_failure.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"
#include "objects/open_with_engine.h"
#include "platform/activation.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"

namespace zx::objects {
namespace {

// A dictionary kept aside by a change that ended before it was done: with no
// dictionary in its place it comes back; beside one, which of the two the
// registry describes cannot be told, so it is kept whole in the bases
// folder's "Lost" under a name of its own, never deleted.
HRESULT SettleLeftAside(const catalogue::Catalogue& catalogue, const std::string& baseUuid, const std::string& target,
                        const std::string& aside) {
  platform::FileSystem& files = catalogue.Files();
  if (!files.FileExists(aside)) return S_OK;
  if (!files.FileExists(target)) return files.MoveEntry(aside, target) ? S_OK : HRESULT_FROM_WIN32(files.LastError());
  const std::string lost = catalogue::BasesFolderPath(catalogue, "Lost");
  files.MakeFolder(lost);  // there already is fine
  const std::size_t slash = target.find_last_of('\\');
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int number = 1; number < 10000; ++number) {
    const std::string kept = lost + "\\" + (baseUuid.empty() ? std::string("System") : baseUuid) + " " + leaf +
                             " (previous " + std::to_string(number) + ")";
    if (files.MoveEntry(aside, kept)) return S_OK;
    if (files.LastError() != ERROR_ALREADY_EXISTS && files.LastError() != ERROR_FILE_EXISTS)
      return HRESULT_FROM_WIN32(files.LastError());
  }
  return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
}

}  // namespace

HRESULT DirectionObject::SetGenDict(BSTR GenDict, LONG nLicNumb) {
  const std::shared_ptr<catalogue::DirectionRecord> direction = direction_.Lock();
  const std::shared_ptr<catalogue::BaseRecord> base = baseRecord_.Lock();
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  if (!direction || !base || !catalogue) return kRecordGone;
  platform::FileSystem& files = catalogue->Files();
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  // Nothing is copied for a direction that another program has removed.
  catalogue::RegistryKey baseKey(catalogue->Registry());
  catalogue::RegistryKey key(catalogue->Registry());
  const HRESULT opened = OpenDirectionKey(*base, direction->regKey, baseKey, key);
  if (FAILED(opened)) return opened;

  // The record takes the new values once the registry holds them.
  std::string genDict = direction->genDict;
  std::int32_t needRebuild = direction->needRebuild;
  // Also right for a path without a final backslash.
  const std::string target = direction->path + "\\gendict." + direction->prefix;
  // The file there before is kept aside until the registry holds the new
  // values, and comes back when it cannot.
  const std::string aside = target + ".previous";
  const HRESULT settled = SettleLeftAside(*catalogue, base->uuid, target, aside);
  if (FAILED(settled)) return settled;
  const bool keptAside = files.FileExists(target) && files.MoveEntry(target, aside);
  const auto dropAside = [&] {
    if (keptAside) files.RemoveFile(aside);
  };
  platform::FreeUnusedLibraries();
  try {
    const std::string source = platform::FromBstr(GenDict);
    if (!source.empty()) {
      if (!files.CopyOneFile(source, target, false)) {
        if (keptAside) files.MoveEntry(aside, target);
        return E_FAIL;
      }
      // When the engine refuses it, the copied file stays; the record and
      // registry do not change.
      genDict = OpenWithEngine(target, nLicNumb);
      needRebuild = 1;
    } else {
      const std::string defaultFile = defaultDictFolder_ + direction->prefix + "\\gendict." + direction->prefix;
      if (!files.CopyOneFile(defaultFile, target, false)) {
        const LONG error = static_cast<LONG>(files.LastError());
        if (keptAside) files.MoveEntry(aside, target);
        return catalogue::FromWin32(error);
      }
      genDict = defaultGenDict_;
    }
  } catch (...) {
    dropAside();
    return StatusOfEngineWork();
  }
  platform::FreeUnusedLibraries();

  if (!key.WriteString(catalogue::layout::kGenDict, genDict) ||
      !key.WriteNumber(catalogue::layout::kNeedRebuild, needRebuild)) {
    const LONG failure = key.LastError();
    // The file copied goes, and the one there before comes back: the
    // direction is as it was.
    files.RemoveFile(target);
    if (keptAside) files.MoveEntry(aside, target);
    return catalogue::FromWin32(failure);
  }
  dropAside();
  direction->genDict = std::move(genDict);
  direction->needRebuild = needRebuild;
  return S_OK;
}

}  // namespace zx::objects
