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
inline constexpr const char* kBasePath = "EdBasePath";
inline constexpr const char* kSystemPath = "Path";
inline constexpr const char* kDirectionName = "Name";
inline constexpr const char* kPrefix = "Prefix";
inline constexpr const char* kDirId = "DirID";
inline constexpr const char* kGenDict = "GenDict";
inline constexpr const char* kNeedRebuild = "NeedRebuild";

}  // namespace zx::catalogue::layout
