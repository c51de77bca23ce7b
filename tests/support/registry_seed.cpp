/*
 * Lays out a test machine's registry and reads it back, one value at a time, through
 * platform::SystemRegistry(). The writers go through Set, which creates the key, stores one value
 * and closes the key again, so no handle outlives a call and no state is kept here. Failed writes
 * are recorded as test failures, while the readers report a missing key or value in their result.
 * SeedSystemBase and SeedBase build whole bases from these helpers and share SeedDirections for
 * the part below "Directions".
 */
#include "tests/support/registry_seed.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace zx::test {
namespace {

platform::Registry& Reg() { return platform::SystemRegistry(); }

// The caller owns the returned handle and must check it for null, since a failure is recorded
// without ending the test. Seeding comes here again for each value of a key, so a key that already
// exists has to count as success.
HKEY CreateOrFail(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  const LONG status =
      Reg().CreateKey(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  EXPECT_EQ(status, ERROR_SUCCESS) << "creating " << path;
  return status == ERROR_SUCCESS ? key : nullptr;
}

void Set(HKEY root, const std::string& path, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = CreateOrFail(root, path);
  if (!key) return;
  EXPECT_EQ(Reg().SetValue(key, name.c_str(), 0, type, data, size), ERROR_SUCCESS) << path << " " << name;
  Reg().CloseKey(key);
}

const char* kSystemKey = "Software\\Corvane\\Zerode6DO";
const char* kBasesKey = "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases";

// An empty text or a negative needRebuild leaves that value out, which lets a test describe an
// incomplete direction. The key is created first, so a direction with nothing but a subkey still
// exists.
void SeedDirections(HKEY root, const std::string& directionsKey, const std::vector<DirectionSeed>& directions) {
  for (const DirectionSeed& d : directions) {
    const std::string key = directionsKey + "\\" + d.subkey;
    CreateKey(root, key);
    if (!d.name.empty()) SetString(root, key, "Name", d.name);
    if (!d.prefix.empty()) SetString(root, key, "Prefix", d.prefix);
    if (!d.dirId.empty()) SetString(root, key, "DirID", d.dirId);
    if (!d.genDict.empty()) SetString(root, key, "GenDict", d.genDict);
    if (d.needRebuild >= 0) SetDword(root, key, "NeedRebuild", static_cast<std::uint32_t>(d.needRebuild));
  }
}

}  // namespace

void CreateKey(HKEY root, const std::string& path) {
  if (HKEY key = CreateOrFail(root, path)) Reg().CloseKey(key);
}

// The size counts the terminating zero, as REG_SZ data does: "Law" is stored as 4 bytes.
void SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
  Set(root, path, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
}

void SetDword(HKEY root, const std::string& path, const std::string& name, std::uint32_t value) {
  // The bytes are laid out lowest first whatever the host's order: 0x1A becomes 1A 00 00 00.
  // GetDword puts them together the same way.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  Set(root, path, name, REG_DWORD, bytes, 4);
}

void SetBinary(HKEY root, const std::string& path, const std::string& name, const std::vector<std::uint8_t>& bytes,
               DWORD type) {
  Set(root, path, name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void DeleteValue(HKEY root, const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  // A failed ASSERT returns from this function, so the null key is not used below; the calling
  // test runs on.
  ASSERT_EQ(Reg().OpenKey(root, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS) << path;
  EXPECT_EQ(Reg().DeleteValue(key, name.c_str()), ERROR_SUCCESS) << path << " " << name;
  Reg().CloseKey(key);
}

// Works depth first, because a key that still has subkeys can't be deleted.
void DeleteTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (Reg().OpenKey(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (;;) {
    char name[300];
    DWORD length = sizeof name;
    // The index stays 0 because deleting a child moves the next one to the front; counting up
    // would skip keys. length goes in as the buffer's size and comes back as the name's length.
    if (Reg().EnumKey(key, 0, name, &length) != ERROR_SUCCESS) break;
    DeleteTree(root, path + "\\" + std::string(name, length));
  }
  Reg().CloseKey(key);
  Reg().DeleteKey(root, path.c_str());
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (Reg().OpenKey(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  Reg().CloseKey(key);
  return true;
}

bool GetValue(HKEY root, const std::string& path, const std::string& name, DWORD& type,
              std::vector<std::uint8_t>& bytes) {
  HKEY key = nullptr;
  if (Reg().OpenKey(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // The first query has no buffer and asks for the size; the second fetches the bytes.
  bool found = Reg().QueryValue(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (found) {
    bytes.assign(size, 0);
    found = Reg().QueryValue(key, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
    bytes.resize(size);
  }
  Reg().CloseKey(key);
  return found;
}

// Takes the bytes whatever the value's type and drops one terminating zero. "<missing>" keeps an
// absent value apart from an empty one in a comparison.
std::string GetString(HKEY root, const std::string& path, const std::string& name) {
  DWORD type = 0;
  std::vector<std::uint8_t> bytes;
  if (!GetValue(root, path, name, type, bytes)) return "<missing>";
  std::string text(bytes.begin(), bytes.end());
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::uint32_t GetDword(HKEY root, const std::string& path, const std::string& name) {
  DWORD type = 0;
  std::vector<std::uint8_t> bytes;
  if (!GetValue(root, path, name, type, bytes) || type != REG_DWORD || bytes.size() != 4) return 0xDEADBEEF;
  // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 would not fit
  // a signed int.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void SeedSystemBase(const std::string& name, const std::string& basePath, const std::string& systemPath,
                    const std::vector<DirectionSeed>& directions) {
  SetString(HKEY_LOCAL_MACHINE, kSystemKey, "NAME", name);
  const std::string directionsKey = std::string(kSystemKey) + "\\Directions";
  SetString(HKEY_LOCAL_MACHINE, directionsKey, "EdBasePath", basePath);
  SetString(HKEY_LOCAL_MACHINE, directionsKey, "Path", systemPath);
  SeedDirections(HKEY_LOCAL_MACHINE, directionsKey, directions);
}

void SeedBase(bool isPublic, const std::string& uuid, const std::string& name, const std::string& basePath,
              const std::vector<DirectionSeed>& directions) {
  // The base's root decides who sees it; the layout below is the same for both. "EdBasePath" and
  // "Path" get the same folder here, unlike in SeedSystemBase.
  const HKEY root = isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::string baseKey = std::string(kBasesKey) + "\\" + uuid;
  SetString(root, baseKey, "NAME", name);
  const std::string directionsKey = baseKey + "\\Directions";
  SetString(root, directionsKey, "EdBasePath", basePath);
  SetString(root, directionsKey, "Path", basePath);
  SeedDirections(root, directionsKey, directions);
}

}  // namespace zx::test
