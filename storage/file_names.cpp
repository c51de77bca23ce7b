/*
 * Decides from the characters alone, without touching the disk, whether a name can become one file
 * in a folder: IsPlainFileName rejects bad characters and endings, then asks IsDeviceName about
 * the rest.
 */
#include "storage/file_names.h"

#include "platform/strings.h"

namespace zx::storage {
namespace {

bool IsDeviceName(std::string_view name) {
  // The device is the part before the first dot, trailing blanks dropped.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (platform::EqualNoCase(stem, device)) return true;
  // "com1.txt" has the stem "com1" and is a device; "COM10" is too long to be one.
  if (stem.size() == 4 && (platform::EqualNoCase(stem.substr(0, 3), "COM") ||
                           platform::EqualNoCase(stem.substr(0, 3), "LPT")))
    return stem[3] >= '0' && stem[3] <= '9';
  return false;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

}  // namespace zx::storage
