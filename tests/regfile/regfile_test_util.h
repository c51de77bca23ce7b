// Small helpers of the registry-file tests: files built from lines, and the
// registry read back through the build's own registry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "tools/regfile/reg_text.h"

namespace zx::regfile::test {

// The key the round-trip tests write below and read back.
inline const char* const kSeedKey = "HKEY_CURRENT_USER\\Software\\ZexedbaseRegfile";

// Lines joined with CRLF and ended with one, as the editor writes them.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view end = "\r\n");

// UTF-8 text as the editor's UTF-16LE file with its byte-order mark.
std::string Utf16File(std::string_view utf8);

// A decoded file of ASCII or UTF-8 text, as the reader would give it for a
// UTF-16 file.
DecodedText Utf16Text(std::string_view utf8);

// The bytes of a file of the source tree (tests/data/regfile/NAME).
std::string FixtureBytes(const std::string& name);

// The export of a key through the build's registry, or "" with a test
// failure when the export fails.
std::string ExportBytes(const std::string& key);

// A value read back through the build's registry; type REG_NONE with no
// data when it is missing.
struct StoredValue {
  DWORD type = REG_NONE;
  std::string data;
  bool exists = false;
};
StoredValue ReadValue(HKEY root, const std::string& path, const std::string& name);
bool KeyExists(HKEY root, const std::string& path);

}  // namespace zx::regfile::test
