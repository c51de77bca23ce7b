/*
 * Turns lines of text into registry files and reads back what an import left. Joined lines become
 * either the bytes of a file or decoded text for the parser alone. The readers use the system
 * registry, the same one the tests import into. A missing key or value is an ordinary result,
 * while a fixture that cannot be opened or an export that fails records a test failure and gives
 * an empty string.
 */
#include "tests/regfile/regfile_test_util.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "tests/support/sandbox.h"
#include "tools/regfile/reg_file.h"

namespace zx::regfile::test {

std::string JoinLines(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

std::string Utf16File(std::string_view utf8) { return EncodeUtf16File(platform::unicode::Utf8ToUtf16(utf8)); }

DecodedText Utf16Text(std::string_view utf8) {
  DecodedText text;
  text.text = platform::unicode::Utf8ToUtf16(utf8);
  text.encoding = TextEncoding::kUtf16;
  return text;
}

std::string FixtureBytes(const std::string& name) {
  platform::FileSystem& files = platform::SystemFileSystem();
  const std::string path = zx::test::SourcePath("tests\\data\\regfile\\" + name);
  std::unique_ptr<platform::FileReader> reader = files.OpenRead(path);
  if (!reader) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::string bytes;
  char buffer[8192];
  std::size_t done = 0;
  while (reader->Read(buffer, sizeof buffer, &done) && done > 0) bytes.append(buffer, done);
  return bytes;
}

std::string ExportBytes(const std::string& key) {
  std::string bytes;
  RegError error;
  if (!ExportRegBytes(platform::SystemRegistry(), key, &bytes, &error)) {
    ADD_FAILURE() << "export of " << key << " failed: " << Describe(error);
    return {};
  }
  return bytes;
}

StoredValue ReadValue(HKEY root, const std::string& path, const std::string& name) {
  platform::Registry& registry = platform::SystemRegistry();
  StoredValue value;
  HKEY key = nullptr;
  // A key that cannot be opened gives the defaults, with exists false.
  if (registry.OpenKey(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  BYTE data[4096];
  DWORD size = sizeof data;
  DWORD type = REG_NONE;
  // The buffer holds 4096 bytes, and a value whose query fails for whatever reason is given as
  // missing.
  if (registry.QueryValue(key, name.c_str(), nullptr, &type, data, &size) == ERROR_SUCCESS) {
    value.exists = true;
    value.type = type;
    // The length comes from size, so NULs inside and at the end stay in the data.
    value.data.assign(reinterpret_cast<const char*>(data), size);
  }
  registry.CloseKey(key);
  return value;
}

bool KeyExists(HKEY root, const std::string& path) {
  platform::Registry& registry = platform::SystemRegistry();
  HKEY key = nullptr;
  if (registry.OpenKey(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  registry.CloseKey(key);
  return true;
}

}  // namespace zx::regfile::test
