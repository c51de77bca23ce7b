// Where bases are registered.
#pragma once

namespace zx::catalogue::layout {

// Below HKEY_LOCAL_MACHINE: the system base's own key.
inline constexpr const char* kSystemBaseKey = "Software\\Corvane\\Zerode6DO";
// Below either root: one subkey per public (HKEY_LOCAL_MACHINE) or private
// (HKEY_CURRENT_USER) base, named by the base's identifier.
inline constexpr const char* kBasesKey = "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases";
inline constexpr const char* kDirections = "Directions";

inline constexpr const char* kName = "NAME";
// The commit mark of a public or private base, in its "Directions" key:
// written last when the base is made, deleted first when it goes. The
// loading lists only bases that carry it.
inline constexpr const char* kBasePath = "EdBasePath";
inline constexpr const char* kSystemPath = "Path";
inline constexpr const char* kDirectionName = "Name";
// The commit mark of a direction of a public or private base: written last
// when the direction is made (its folder and files are in place), deleted
// first when it goes.
inline constexpr const char* kPrefix = "Prefix";
inline constexpr const char* kDirId = "DirID";
inline constexpr const char* kGenDict = "GenDict";
inline constexpr const char* kNeedRebuild = "NeedRebuild";

}  // namespace zx::catalogue::layout
