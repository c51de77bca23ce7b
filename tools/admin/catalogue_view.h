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
  long position = 0;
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

// A BASE argument as every command reads it: plain decimal digits are a
// position, anything else (" 1", "+1", "-0" too) a name; with --name it is
// always a name, for a base whose name is a number.
Variant BaseSelector(const std::string& text, bool byName);

// Resolves a BASE argument as the catalogue's Base does.
bool FindBase(component::CatalogueObject& catalogue, const std::string& selector, bool byName, long& position,
              std::string& error);

}  // namespace zx::tool
