#include "objects/direction_object.h"

#include <utility>

#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "catalogue/write_status.h"
#include "objects/gen_dict.h"
#include "objects/object_status.h"
#include "platform/strings.h"

namespace zx::objects {
namespace {

// Every occurrence of what removed from text.
std::string RemoveAll(std::string text, const std::string& what) {
  // An empty text is found at every position and erasing it removes nothing, so the loop below
  // would never end.
  if (what.empty()) return text;
  // The search resumes at the cut, not before it, so a match formed across the cut stays: taking
  // "ab" from "aabb" leaves "ab".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

}  // namespace

DirectionObject::DirectionObject(std::weak_ptr<catalogue::Catalogue> catalogue, catalogue::BaseHandle baseRecord,
                                 catalogue::DirectionHandle direction, std::string defaultDictFolder,
                                 std::string defaultGenDict)
    : catalogue_(std::move(catalogue)),
      baseRecord_(std::move(baseRecord)),
      direction_(std::move(direction)),
      defaultDictFolder_(std::move(defaultDictFolder)),
      defaultGenDict_(std::move(defaultGenDict)) {}

std::string SystemGenDict(const catalogue::BaseRecord& system, std::int32_t dirId) {
  for (const catalogue::DirectionRecord& direction : system.directions)
    if (direction.dirId == dirId) return direction.genDict;
  return {};
}

ComPtr<DirectionObject> MakeDirectionObject(const std::shared_ptr<catalogue::Catalogue>& catalogue,
                                            const catalogue::BaseHandle& base, std::size_t position) {
  const std::shared_ptr<catalogue::BaseRecord> record = base.Lock();
  // AddDirection casts FindDirection's answer unchecked: -1 becomes the largest size_t and is
  // turned away here.
  if (!record || position >= record->directions.size()) return {};
  const catalogue::DirectionRecord& direction = record->directions[position];
  std::string defaultGenDict;
  // For a direction of the first base itself this is its own current genDict; with no direction of
  // that identifier there, it stays empty.
  if (catalogue && !catalogue->bases.empty()) defaultGenDict = SystemGenDict(catalogue->bases[0], direction.dirId);
  // With basePath D:\Dict\U1 and uuid U1 the default folder is D:\Dict\, and for prefix er
  // SetGenDict copies from D:\Dict\er\gendict.er.
  return DirectionObject::Make(catalogue, base, record->directions.Handle(position),
                               RemoveAll(record->basePath, record->uuid), std::move(defaultGenDict));
}

// The result is cleared before the record is looked up, so a caller that gets kRecordGone holds a
// null string, not a stale pointer.
template <class Reader>
HRESULT DirectionObject::ReadString(BSTR* out, Reader reader) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::shared_ptr<catalogue::DirectionRecord> direction = direction_.Lock();
  if (!direction) return kRecordGone;
  *out = platform::ToBstr(reader(*direction));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT DirectionObject::get_DirID(LONG* pVal) {
  if (!pVal) return E_POINTER;
  const std::shared_ptr<catalogue::DirectionRecord> direction = direction_.Lock();
  if (!direction) return kRecordGone;
  *pVal = direction->dirId;
  return S_OK;
}

HRESULT DirectionObject::get_Name(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::DirectionRecord& d) { return d.name; });
}

HRESULT DirectionObject::get_Path(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::DirectionRecord& d) { return d.path; });
}

HRESULT DirectionObject::get_RegKey(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::DirectionRecord& d) { return d.regKey; });
}

HRESULT DirectionObject::GetGenDict(BSTR* pVal) {
  return ReadString(pVal, [](const catalogue::DirectionRecord& d) { return d.genDict; });
}

HRESULT DirectionObject::get_NeedRebuild(LONG* pVal) {
  if (!pVal) return E_POINTER;
  const std::shared_ptr<catalogue::DirectionRecord> direction = direction_.Lock();
  if (!direction) return kRecordGone;
  *pVal = direction->needRebuild;
  return S_OK;
}

HRESULT DirectionObject::put_NeedRebuild(LONG newVal) {
  const std::shared_ptr<catalogue::DirectionRecord> direction = direction_.Lock();
  const std::shared_ptr<catalogue::BaseRecord> base = baseRecord_.Lock();
  const std::shared_ptr<catalogue::Catalogue> catalogue = catalogue_.lock();
  if (!direction || !base || !catalogue) return kRecordGone;
  // The record takes the value once the registry holds it; a direction that
  // another program removed is not written again.
  catalogue::RegistryKey baseKey(catalogue->Registry());
  catalogue::RegistryKey key(catalogue->Registry());
  const HRESULT opened = OpenDirectionKey(*base, direction->regKey, baseKey, key);
  if (FAILED(opened)) return opened;
  if (!key.WriteNumber(catalogue::layout::kNeedRebuild, newVal)) return catalogue::FromWin32(key.LastError());
  direction->needRebuild = newVal;
  return S_OK;
}

}  // namespace zx::objects
