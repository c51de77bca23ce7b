// Writing test machines straight into the registry, below the component.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::test {

void CreateKey(HKEY root, const std::string& path);
void SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
void SetDword(HKEY root, const std::string& path, const std::string& name, std::uint32_t value);
void SetBinary(HKEY root, const std::string& path, const std::string& name, const std::vector<std::uint8_t>& bytes,
               DWORD type = REG_BINARY);
// Deletes one value; the value must be there.
void DeleteValue(HKEY root, const std::string& path, const std::string& name);
// Deletes the key with everything below it; a missing key is fine.
void DeleteTree(HKEY root, const std::string& path);
bool KeyExists(HKEY root, const std::string& path);
// The value's type and bytes; false when it is missing.
bool GetValue(HKEY root, const std::string& path, const std::string& name, DWORD& type,
              std::vector<std::uint8_t>& bytes);
std::string GetString(HKEY root, const std::string& path, const std::string& name);
std::uint32_t GetDword(HKEY root, const std::string& path, const std::string& name);

// A direction of a test machine.
struct DirectionSeed {
  std::string subkey;
  std::string name;
  std::string prefix;
  std::string dirId;  // as stored: hexadecimal text
  std::string genDict;
  long needRebuild = -1;  // -1: no "NeedRebuild" value
};

// The system base: "NAME", "EdBasePath", "Path" and its directions.
void SeedSystemBase(const std::string& name, const std::string& basePath, const std::string& systemPath,
                    const std::vector<DirectionSeed>& directions);
// A public (HKEY_LOCAL_MACHINE) or private (HKEY_CURRENT_USER) base.
void SeedBase(bool isPublic, const std::string& uuid, const std::string& name, const std::string& basePath,
              const std::vector<DirectionSeed>& directions);

}  // namespace zx::test
