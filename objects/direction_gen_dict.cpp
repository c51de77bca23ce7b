// Replacing a direction's general dictionary, or taking it back to the
// default one.
#include "catalogue/creating.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "objects/direction_object.h"
#include "objects/engine_failure.h"
#include "objects/gen_dict.h"
#include "objects/gen_dict_aside.h"
#include "objects/object_status.h"
#include "objects/open_with_engine.h"
#include "platform/activation.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"

namespace zx::objects {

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
  const std::string aside = GenDictAside(target);
  const HRESULT settled =
      SettleGenDictAside(files, catalogue::BasesFolderPath(*catalogue, "Lost"), base->uuid, target);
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
    // The copied file stays when the engine refused it; a failure before
    // anything was copied puts the one there before back.
    if (keptAside && !files.FileExists(target))
      files.MoveEntry(aside, target);
    else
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
