// What the tool shows of the catalogue, gathered through the component's
// objects: the catalogue's Base, the base objects and their directions. The
// few record fields the automation surface does not carry (identifier,
// system path, lock state, prefix) are read from the same catalogue's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/variant.h"
#include "tools/admin/json_output.h"

namespace zx::tool {

struct DirectionView {
  std::string name;
  std::int32_t dirId = 0;
  std::string path;
  std::string regKey;
  std::string genDict;
  std::string prefix;
  std::int32_t needRebuild = 0;
};

struct BaseView {
  long position = 0;  // -1: not a base that a listing of the catalogue shows
  std::string name;
  std::string basePath;
  std::string regKey;
  std::string uuid;
  std::string systemPath;
  std::string owner;
  std::int32_t isPublic = 0;
  std::int32_t isDefault = 0;
  std::int32_t lockState = 0;
  std::vector<DirectionView> directions;
};

// The base at that position; false with a message when the objects fail.
bool ViewBase(component::CatalogueObject& catalogue, long position, BaseView& view, std::string& error);

// The base with that identifier as a new catalogue object shows it, at the
// position the next listing gives it; false with a message when no new
// catalogue lists it. The identifier compares without regard to case; an
// empty one is the system base's.
// isPublic, when not -1, picks between a public and a private base of one
// identifier (a machine can hold both).
bool FreshView(const std::string& uuid, BaseView& view, std::string& error, int isPublic = -1);

// A direction identifier as the tool prints and takes it: hexadecimal, "1A".
std::string DirIdText(std::int32_t dirId);

// A base and a direction as every JSON of the tool gives them; a base's
// position is null when no listing shows it.
Json BaseJson(const BaseView& base);
Json DirectionJson(const DirectionView& direction);

// Whether two base identifiers are the same, letters in either case.
bool SameIdentifier(const std::string& a, const std::string& b);
// Whether a BASE argument is an identifier: a GUID in braces, in any case.
bool IsBaseIdentifier(const std::string& text);

// A BASE argument as every command reads it: plain decimal digits are a
// position, a GUID in braces an identifier, anything else (" 1", "+1", "-0"
// too) a name; with --name it is always a name, for a base whose name is a
// number or looks like an identifier. The selector carries a position or a
// name only: an identifier is resolved by FindBase.
Variant BaseSelector(const std::string& text, bool byName);

// Resolves a BASE argument as the catalogue's Base does, an identifier too.
bool FindBase(component::CatalogueObject& catalogue, const std::string& selector, bool byName, long& position,
              std::string& error);

}  // namespace zx::tool
