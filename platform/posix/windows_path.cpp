#include "platform/posix/windows_path.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/platform_root.h"
#include "platform/posix/name_index.h"
#include "platform/unicode.h"

namespace zx::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// lstat does not follow links, so a link whose target is missing still counts as present.
bool Exists(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::u16string FoldFileName(const std::string& name) {
  std::u16string folded = unicode::Utf8ToUtf16(name);
  for (char16_t& c : folded) c = unicode::ToUpper(c);
  return folded;
}

namespace {

// A Windows path taken apart: the drive's folder and the parts below it.
struct PathParts {
  bool mappable = false;
  bool rooted = false;   // with a drive letter or a leading separator
  std::string base;      // the drive's folder, "" for "/"
  std::vector<std::string> parts;
};

PathParts SplitWindowsPath(const std::string& p) {
  PathParts result;
  if (p.empty()) return result;
  std::size_t start = 0;
  const bool hasDrive = p.size() >= 2 && p[1] == ':' &&
                        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  if (hasDrive) {
    const char letter = static_cast<char>(p[0] | 0x20);
    if (letter == 'z') result.base = "";
    else if (letter == 'c') result.base = Root() + "/drive_c";
    else result.base = Root() + "/drive_" + letter;
    start = 2;
  } else if (IsSeparator(p[0])) {
    if (p.size() > 1 && IsSeparator(p[1])) return result;  // a network path
    result.base = Root() + "/drive_c";
  } else {
    result.base = ".";
  }
  result.rooted = hasDrive || IsSeparator(p[0]);

  std::size_t i = start;
  while (i <= p.size()) {
    std::size_t next = i;
    while (next < p.size() && !IsSeparator(p[next])) ++next;
    std::string part = p.substr(i, next - i);
    i = next + 1;
    if (part == "..") {
      if (!result.parts.empty()) result.parts.pop_back();
      continue;
    }
    if (part != ".")
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    if (part.empty() || part == ".") continue;
    result.parts.push_back(std::move(part));
  }
  result.mappable = true;
  return result;
}

std::string Joined(const PathParts& path, std::size_t count) {
  std::string native = path.base;
  for (std::size_t k = 0; k < count; ++k) native += "/" + path.parts[k];
  return native;
}

}  // namespace

std::string SpelledPath(const std::string& windowsPath) {
  const PathParts path = SplitWindowsPath(windowsPath);
  if (!path.mappable) return {};
  const std::string native = Joined(path, path.parts.size());
  return native.empty() ? std::string("/") : native;
}

MappedPath MapWindowsPath(const std::string& windowsPath) {
  MappedPath result;
  const PathParts path = SplitWindowsPath(windowsPath);
  if (!path.mappable) return result;
  const std::string& base = path.base;
  const std::vector<std::string>& parts = path.parts;

  // Most paths are spelled as the file system spells them: the whole path,
  // or all but its last part, found as it stands spares a look at each part.
  std::string native = base;
  std::size_t exact = 0;  // leading parts known to exist as spelled
  if (!parts.empty()) {
    const std::string parent = Joined(path, parts.size() - 1);
    const std::string whole = parent + "/" + parts.back();
    if (Exists(whole)) exact = parts.size();
    else if (parts.size() > 1 && Exists(parent)) exact = parts.size() - 1;
    if (exact > 0) native = exact == parts.size() ? whole : parent;
  }
  bool parentExists = true;
  bool found = exact == parts.size() && !parts.empty();
  for (std::size_t k = exact; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string candidate = native + "/" + part;
    // The last part is known to be missing as spelled when its parent was found.
    const bool missing = exact > 0 && k + 1 == parts.size();
    found = parentExists;
    if (parentExists && (missing || !Exists(candidate))) {
      std::string spelled;
      if (FindNoCase(native, part, &spelled)) candidate = native + "/" + spelled;
      else parentExists = found = false;
    }
    native = std::move(candidate);
  }
  result.native = native.empty() ? std::string("/") : std::move(native);
  result.isDriveRoot = path.rooted && parts.empty();
  result.exists = found;
  return result;
}

}  // namespace zx::platform
