// The base storage format: the element names, the bytes of the "Info" stream
// and of the direction streams, and how a reader decodes them.
//
//   "BaseInfo"            storage: the base description
//     "Info"              stream: "NAME=<name>\nUUID=<uuid>\n" and one zero byte
//     <prefix>            stream per direction: its general dictionary and one zero byte
//   "Files"               storage: the base's files
//     <prefix>            storage per direction, also when empty
//       <file name>       stream per saved file: the file's bytes
//
// Element names are UTF-16; the texts inside "Info" and the direction
// streams are bytes of the system code page (the ANSI code page on Windows,
// UTF-8 on Linux).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"

namespace zx::storage {

inline constexpr const char* kBaseInfo = "BaseInfo";
inline constexpr const char* kInfo = "Info";
inline constexpr const char* kFiles = "Files";

// A reader reads "Info" with one read of this many bytes and refuses the
// stream when the read fills it: the longest accepted stream is 1023 bytes.
inline constexpr ULONG kInfoReadSize = 1024;
// A direction stream is read with one read of this many bytes; when the read
// fills it, the content is not used (so 254 characters and the zero byte are
// the most that survive).
inline constexpr ULONG kDirectionReadSize = 256;

// The text of "Info" without its zero byte. A name or identifier is taken up
// to an embedded zero byte, as the format's "%s" takes it.
std::string InfoText(std::string_view name, std::string_view uuid);

// One line of "Info" that counts: a name line or an identifier line, with
// the value after the line's first "=".
struct InfoLine {
  enum Kind { kName, kIdentifier };
  Kind kind;
  std::string value;
};
// The counting lines of the bytes read from "Info", in their order: the text
// up to its first zero byte, cut at each 0x0A; bytes after the last 0x0A are
// ignored; a line holding "UUID=" anywhere is an identifier line, else one
// holding "NAME=" a name line; a carriage return stays in the value.
std::vector<InfoLine> DecodeInfo(std::string_view bytesRead);

// The name and identifier the lines leave: a later line of one kind replaces
// an earlier one; a value whose line is missing is empty.
struct InfoValues {
  std::string name;
  std::string uuid;
  bool hasName = false;
  bool hasUuid = false;
};
InfoValues LastValues(const std::vector<InfoLine>& lines);

// The value of a direction stream from the bytes of its one read: empty
// (not used) when the read filled kDirectionReadSize, else the bytes up to
// the first zero byte.
std::optional<std::string> DecodeDirectionStream(std::string_view bytesRead);

// True for a GUID in the registry's form: 38 characters, braces around
// 8-4-4-4-12 hexadecimal digits with hyphens between them.
bool IsRegistryGuid(std::string_view text);

}  // namespace zx::storage
