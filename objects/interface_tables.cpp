/*
 * Holds constant tables that describe five interfaces and the type library they belong to. One
 * array per interface lists its members, an interface record ties that array to its IID and name,
 * and kAll gathers the records. Callers get the library from TypeLibrary, one interface known at
 * compile time from DispatchTableOf, or the whole list from AllDispatchTables. The tables live at
 * namespace scope, so the references handed out stay valid for as long as the module is loaded.
 */
#include "objects/interface_tables.h"

namespace zx {
namespace {

using platform::Describe;
using platform::DispatchMember;
using platform::MemberKind;
constexpr MemberKind kMethod = MemberKind::Method;
constexpr MemberKind kGet = MemberKind::PropertyGet;
constexpr MemberKind kPut = MemberKind::PropertyPut;

// In each row the member pointer ties the entry to the C++ interface, so a renamed member stops
// the build; the identifier, names and parameter names are typed by hand and must be kept in step
// with objects/interfaces.h. Parameter names follow the declaration order: LockBase lists vtBase
// and then Lock. Clients may have stored an identifier, so a published one must not change.
const DispatchMember kCatalogueMembers[] = {
    Describe<&IZexEDBases::get_Count>(1, "Count", kGet, "property Count", {"pVal"}),
    Describe<&IZexEDBases::get_Base>(2, "Base", kGet, "property Base", {"vtBase", "pVal"}),
    Describe<&IZexEDBases::AddBase>(3, "AddBase", kMethod, "method AddBase", {"Name", "Public", "pBase"}),
    Describe<&IZexEDBases::RemoveBase>(4, "RemoveBase", kMethod, "method RemoveBase", {"vtBase"}),
    Describe<&IZexEDBases::SaveArchive>(5, "SaveArchive", kMethod, "method SaveArchive",
                                        {"vtBase", "Path", "pProgress"}),
    Describe<&IZexEDBases::LoadArchive>(6, "LoadArchive", kMethod, "method LoadArchive",
                                        {"Path", "Public", "pProgress"}),
    Describe<&IZexEDBases::SaveBaseInStorage>(7, "SaveBaseInStorage", kMethod, "method SaveBaseInStorage",
                                              {"vtBase", "pStorage", "pProgress"}),
    Describe<&IZexEDBases::LoadBaseFromStorage>(8, "LoadBaseFromStorage", kMethod, "method LoadBaseFromStorage",
                                                {"pStorage", "pProgress"}),
    Describe<&IZexEDBases::LockBase>(9, "LockBase", kMethod, "method LockBase", {"vtBase", "Lock"}),
    Describe<&IZexEDBases::UnlockBase>(10, "UnlockBase", kMethod, "method UnlockBase", {"vtBase"}),
    Describe<&IZexEDBases::SetEditMode>(11, "SetEditMode", kMethod, "method SetEditMode", {"User", "EditMode"}),
    Describe<&IZexEDBases::AddAllBases>(12, "AddAllBases", kMethod, "method AddAllBases"),
    Describe<&IZexEDBases::LoadBaseFromStorage2>(13, "LoadBaseFromStorage2", kMethod, "method LoadBaseFromStorage2",
                                                 {"pStorage", "User", "nPublic", "pProgress"}),
    Describe<&IZexEDBases::LoadUserBases>(14, "LoadUserBases", kMethod, "method LoadUserBases", {"User"}),
};

// Identifier 3 stands for Name twice, once with kGet and once with kPut, and 12 does the same for
// Public, so an identifier alone does not pick a row: the kind has to match too. Fifteen rows
// therefore cover thirteen identifiers. The kPut rows give no parameter name, as Automation passes
// the assigned value under DISPID_PROPERTYPUT instead of a name.
const DispatchMember kBaseMembers[] = {
    Describe<&IEDBase::get_Direction>(1, "Direction", kGet, "property Direction", {"vtDir", "pVal"}),
    Describe<&IEDBase::get_Count>(2, "Count", kGet, "property Count", {"pVal"}),
    Describe<&IEDBase::get_Name>(3, "Name", kGet, "property Name", {"pVal"}),
    Describe<&IEDBase::put_Name>(3, "Name", kPut, "property Name"),
    Describe<&IEDBase::AddDirection>(4, "AddDirection", kMethod, "method AddDirection",
                                     {"nDirID", "GenDict", "nLicNumb", "pDir"}),
    Describe<&IEDBase::RemoveDirection>(5, "RemoveDirection", kMethod, "method RemoveDirection", {"nDirID"}),
    Describe<&IEDBase::get_Path>(6, "Path", kGet, "property Path", {"pVal"}),
    Describe<&IEDBase::get_RegKey>(7, "RegKey", kGet, "property RegKey", {"pVal"}),
    Describe<&IEDBase::LockBase>(8, "LockBase", kMethod, "method LockBase", {"Lock"}),
    Describe<&IEDBase::UnlockBase>(9, "UnlockBase", kMethod, "method Unlock"),
    Describe<&IEDBase::get_Locked>(10, "Locked", kGet, "property Locked", {"pVal"}),
    Describe<&IEDBase::get_Default>(11, "Default", kGet, "property Default", {"pVal"}),
    Describe<&IEDBase::get_Public>(12, "Public", kGet, "property Public", {"pVal"}),
    Describe<&IEDBase::put_Public>(12, "Public", kPut, "property Public"),
    Describe<&IEDBase::get_Owner>(13, "Owner", kGet, "property Owner", {"pVal"}),
};

// GetGenDict and SetGenDict are two methods with identifiers of their own, 5 and 6, not the two
// halves of a property; NeedRebuild is a property, and its two rows share 7.
const DispatchMember kDirectionMembers[] = {
    Describe<&IEDBaseDirection::get_DirID>(1, "DirID", kGet, "property DirID", {"pVal"}),
    Describe<&IEDBaseDirection::get_Name>(2, "Name", kGet, "property Name", {"pVal"}),
    Describe<&IEDBaseDirection::get_Path>(3, "Path", kGet, "property Path", {"pVal"}),
    Describe<&IEDBaseDirection::get_RegKey>(4, "RegKey", kGet, "property RegKey", {"pVal"}),
    Describe<&IEDBaseDirection::GetGenDict>(5, "GetGenDict", kMethod, "method GetGenDict", {"pVal"}),
    Describe<&IEDBaseDirection::SetGenDict>(6, "SetGenDict", kMethod, "method SetGenDict", {"GenDict", "nLicNumb"}),
    Describe<&IEDBaseDirection::get_NeedRebuild>(7, "NeedRebuild", kGet, "property NeedRebuild", {"pVal"}),
    Describe<&IEDBaseDirection::put_NeedRebuild>(7, "NeedRebuild", kPut, "property NeedRebuild"),
};

// These calls go out to clients: a sink that is called through Invoke sees 1 for LockBase and 2
// for UnlockBase.
const DispatchMember kEventMembers[] = {
    Describe<&DZexEDBasesEvents::LockBase>(1, "LockBase", kMethod, "method LockBase", {"Base", "sLock"}),
    Describe<&DZexEDBasesEvents::UnlockBase>(2, "UnlockBase", kMethod, "method UnlockBase", {"Base"}),
};

// Not dispatchable: listed for the library's description only.
const DispatchMember kProgressMembers[] = {
    Describe<&IZexEDProgress::OnProgress>(0x60010000, "OnProgress", kMethod, "method OnProgress",
                                          {"Progress", "MaxProgress", "Stop"}),
};

const platform::DispatchInterface kCatalogue = {&IID_IZexEDBases, "IZexEDBases", "IZexEDBases Interface", true,
                                                kCatalogueMembers};
const platform::DispatchInterface kBase = {&IID_IEDBase, "IEDBase", "IEDBase Interface", true, kBaseMembers};
const platform::DispatchInterface kDirection = {&IID_IEDBaseDirection, "IEDBaseDirection",
                                                "IEDBaseDirection Interface", true, kDirectionMembers};
const platform::DispatchInterface kEvents = {&IID_DZexEDBasesEvents, "DZexEDBasesEvents", "DZexEDBasesEvents Events", true,
                                             kEventMembers};
// This record has false where the four others have true: IZexEDProgress derives from IUnknown, so
// it has no Invoke to be called through.
const platform::DispatchInterface kProgress = {&IID_IZexEDProgress, "IZexEDProgress", "IZexonProgress Interface", false,
                                               kProgressMembers};

// An interface added to the library needs an entry here as well as a DispatchTableOf
// specialization; neither follows from the other.
const platform::DispatchInterface* const kAll[] = {&kCatalogue, &kBase, &kDirection, &kEvents, &kProgress};

// LIBFLAG_FHASDISKIMAGE: the library is kept in a file (the module).
constexpr WORD kHasDiskImage = 0x8;

// The 1 and 0 after the identifier match the 1.0 in the description, so they change together.
const platform::DispatchLibrary kLibrary = {&LIBID_ZEXEDBASELib, 1, 0, 0x409, kHasDiskImage, "ZEXEDBASELib",
                                            "ZexEDBase 1.0 Type Library"};

}  // namespace

const platform::DispatchLibrary& TypeLibrary() { return kLibrary; }

// The header declares the general template without a body, so asking for an interface that has no
// specialization compiles but fails at link time.
template <>
const platform::DispatchInterface& DispatchTableOf<IZexEDBases>() {
  return kCatalogue;
}
template <>
const platform::DispatchInterface& DispatchTableOf<IEDBase>() {
  return kBase;
}
template <>
const platform::DispatchInterface& DispatchTableOf<IEDBaseDirection>() {
  return kDirection;
}
template <>
const platform::DispatchInterface& DispatchTableOf<DZexEDBasesEvents>() {
  return kEvents;
}
template <>
const platform::DispatchInterface& DispatchTableOf<IZexEDProgress>() {
  return kProgress;
}

std::span<const platform::DispatchInterface* const> AllDispatchTables() { return kAll; }

}  // namespace zx
