#include "tools/admin/catalogue_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/status_text.h"
#include "platform/variant.h"

namespace zx::tool {
namespace {

bool CheckCall(HRESULT status, const char* what, std::string& error) {
  if (SUCCEEDED(status)) return true;
  error = std::string(what) + " failed: " + platform::StatusText(status);
  return false;
}

template <class Object, class Getter>
bool ReadText(Object* object, Getter getter, std::string& out, const char* what, std::string& error) {
  Bstr text;
  if (!CheckCall((object->*getter)(text.Put()), what, error)) return false;
  out = text.Text();
  return true;
}

}  // namespace

bool SameIdentifier(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool IsBaseIdentifier(const std::string& text) {
  static const char form[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != sizeof form - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (form[i] == 'X' ? !hex : text[i] != form[i]) return false;
  }
  return true;
}

bool FreshView(const std::string& uuid, BaseView& view, std::string& error, int isPublic) {
  ComPtr<component::CatalogueObject> fresh = component::CreateCatalogue();
  if (!fresh) {
    error = "cannot make a catalogue object: out of memory";
    return false;
  }
  // The system base has no identifier and is always at position 0.
  if (uuid.empty()) return ViewBase(*fresh, 0, view, error);
  const catalogue::RecordList<catalogue::BaseRecord>& bases = fresh->State().bases;
  for (std::size_t i = 0; i < bases.size(); ++i)
    if (SameIdentifier(bases[i].uuid, uuid) && (isPublic < 0 || (bases[i].isPublic != 0) == (isPublic != 0)))
      return ViewBase(*fresh, static_cast<long>(i), view, error);
  error = "the base " + uuid + " is not listed";
  return false;
}

std::string DirIdText(std::int32_t dirId) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(dirId));
  return text;
}

Json DirectionJson(const DirectionView& d) {
  return Json{{"name", JsonText(d.name)},       {"dirId", DirIdText(d.dirId)},   {"path", JsonText(d.path)},
              {"regKey", JsonText(d.regKey)},   {"genDict", JsonText(d.genDict)}, {"prefix", JsonText(d.prefix)},
              {"needRebuild", d.needRebuild != 0}};
}

Json BaseJson(const BaseView& base) {
  Json directions = Json::array();
  for (const DirectionView& d : base.directions) directions.push_back(DirectionJson(d));
  return Json{{"position", base.position >= 0 ? Json(base.position) : Json(nullptr)},
              {"name", JsonText(base.name)},
              {"basePath", JsonText(base.basePath)},
              {"regKey", JsonText(base.regKey)},
              {"uuid", JsonText(base.uuid)},
              {"systemPath", JsonText(base.systemPath)},
              {"owner", JsonText(base.owner)},
              {"isPublic", base.isPublic != 0},
              {"isDefault", base.isDefault != 0},
              {"lockState", base.lockState},
              {"directions", directions}};
}

bool ViewBase(component::CatalogueObject& catalogue, long position, BaseView& view, std::string& error) {
  ComPtr<IUnknown> unknown;
  Variant selector = Variant::I4(static_cast<LONG>(position));
  if (!CheckCall(catalogue.get_Base(*selector, unknown.Put()), "Base", error)) return false;
  ComPtr<IEDBase> base;
  if (!CheckCall(unknown.As(&base), "QueryInterface(IEDBase)", error)) return false;

  view.position = position;
  SHORT isDefault = 0;
  LONG isPublic = 0;
  SHORT count = 0;
  if (!ReadText(base.Get(), &IEDBase::get_Name, view.name, "Name", error) ||
      !ReadText(base.Get(), &IEDBase::get_Path, view.basePath, "Path", error) ||
      !ReadText(base.Get(), &IEDBase::get_RegKey, view.regKey, "RegKey", error) ||
      !ReadText(base.Get(), &IEDBase::get_Owner, view.owner, "Owner", error) ||
      !CheckCall(base->get_Default(&isDefault), "Default", error) || !CheckCall(base->get_Public(&isPublic), "Public", error) ||
      !CheckCall(base->get_Count(&count), "Count", error))
    return false;
  view.isDefault = isDefault;
  view.isPublic = isPublic;

  const catalogue::BaseRecord& record = catalogue.State().bases[static_cast<std::size_t>(position)];
  view.uuid = record.uuid;
  view.systemPath = record.systemPath;
  view.lockState = record.lockState;

  view.directions.clear();
  for (SHORT i = 0; i < count; ++i) {
    ComPtr<IUnknown> directionUnknown;
    Variant at = Variant::I2(i);
    if (!CheckCall(base->get_Direction(*at, directionUnknown.Put()), "Direction", error)) return false;
    ComPtr<IEDBaseDirection> direction;
    if (!CheckCall(directionUnknown.As(&direction), "QueryInterface(IEDBaseDirection)", error)) return false;
    DirectionView d;
    LONG dirId = 0;
    LONG needRebuild = 0;
    if (!ReadText(direction.Get(), &IEDBaseDirection::get_Name, d.name, "Name", error) ||
        !ReadText(direction.Get(), &IEDBaseDirection::get_Path, d.path, "Path", error) ||
        !ReadText(direction.Get(), &IEDBaseDirection::get_RegKey, d.regKey, "RegKey", error) ||
        !ReadText(direction.Get(), &IEDBaseDirection::GetGenDict, d.genDict, "GetGenDict", error) ||
        !CheckCall(direction->get_DirID(&dirId), "DirID", error) ||
        !CheckCall(direction->get_NeedRebuild(&needRebuild), "NeedRebuild", error))
      return false;
    d.dirId = dirId;
    d.needRebuild = needRebuild;
    d.prefix = record.directions[static_cast<std::size_t>(i)].prefix;
    view.directions.push_back(std::move(d));
  }
  return true;
}

Variant BaseSelector(const std::string& text, bool byName) {
  if (byName || text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return Variant::AdoptBstr(platform::ToBstr(text));
  // A position past what a position can be is one no base has.
  const std::size_t digits = text.size() - std::min(text.find_first_not_of('0'), text.size());
  // Leading zeros do not count as digits: "007" has one, and "000" has none because min turns npos
  // into the size. Ten digits at most reach stoll, so it cannot overflow a long long; longer
  // numbers become -1.
  const long long number = digits > 10 ? -1 : std::stoll(text);
  // Ten digits can still exceed a LONG: "2147483648" becomes -1 instead of wrapping in the cast.
  return Variant::I4(number > INT32_MAX ? -1 : static_cast<LONG>(number));
}

bool FindBase(component::CatalogueObject& catalogue, const std::string& selector, bool byName, long& position,
              std::string& error) {
  if (!byName && IsBaseIdentifier(selector)) {
    const catalogue::RecordList<catalogue::BaseRecord>& bases = catalogue.State().bases;
    for (std::size_t i = 0; i < bases.size(); ++i)
      if (SameIdentifier(bases[i].uuid, selector)) {
        position = static_cast<long>(i);
        return true;
      }
    error = "no base has the identifier " + selector;
    return false;
  }
  Variant value = BaseSelector(selector, byName);
  const HRESULT status = catalogue.State().ResolveBaseSelector(value.Get(), &position);
  if (FAILED(status)) {
    error = "no base " + selector + ": " + platform::StatusText(status);
    return false;
  }
  return true;
}

}  // namespace zx::tool
