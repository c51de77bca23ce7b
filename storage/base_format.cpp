/*
 * Builds the text of "Info" and decodes what a reader got from "Info" and from the direction
 * streams. Decoding works on bytes already read and touches no storage: DecodeInfo cuts them into
 * lines, and LastValues reduces those to one name and one identifier.
 */
#include "storage/base_format.h"

namespace zx::storage {
namespace {

// The text up to its first zero byte, or all of it.
std::string_view UpToZero(std::string_view bytes) {
  const std::size_t zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string InfoText(std::string_view name, std::string_view uuid) {
  std::string text = "NAME=";
  text += UpToZero(name);
  text += "\nUUID=";
  text += UpToZero(uuid);
  text += "\n";
  return text;
}

std::vector<InfoLine> DecodeInfo(std::string_view bytesRead) {
  const std::string_view text = UpToZero(bytesRead);
  std::vector<InfoLine> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    InfoLine::Kind kind;
    // The identifier marker is tested first, so "NAME=UUID=5" counts as an identifier line, with
    // the value "UUID=5" after its first "=".
    if (line.find("UUID=") != std::string_view::npos) {
      kind = InfoLine::kIdentifier;
    } else if (line.find("NAME=") != std::string_view::npos) {
      kind = InfoLine::kName;
    } else {
      continue;
    }
    // Both markers hold an "=", so the line has one.
    lines.push_back({kind, std::string(line.substr(line.find('=') + 1))});
  }
  return lines;
}

// The flags tell a missing line from an empty value: "NAME=" alone sets hasName and leaves the
// name empty.
InfoValues LastValues(const std::vector<InfoLine>& lines) {
  InfoValues values;
  for (const InfoLine& line : lines) {
    if (line.kind == InfoLine::kName) {
      values.name = line.value;
      values.hasName = true;
    } else {
      values.uuid = line.value;
      values.hasUuid = true;
    }
  }
  return values;
}

// An empty stream gives an empty string, not nullopt, so it still counts as a value.
std::optional<std::string> DecodeDirectionStream(std::string_view bytesRead) {
  if (bytesRead.size() >= kDirectionReadSize) return std::nullopt;
  return std::string(UpToZero(bytesRead));
}

bool IsRegistryGuid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    // The opening brace is at 0, so the groups fill 1-8, 10-13, 15-18, 20-23 and 25-36, with the
    // closing brace at 37.
    const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
    if (hyphen ? text[i] != '-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace zx::storage
