/*
 * Decides whether a folder may be deleted by cutting paths into lists of names and comparing those
 * lists, never the raw text. FolderParts gives the root and the names below it, or an empty list
 * for a path with no fixed place, and every relation between two folders is then a prefix test in
 * StartsWith. MayDeleteFolder puts the folder to InUseBy twice, first with the catalogue in hand
 * and then with one freshly loaded from the registry; one hit refuses the deletion.
 */
#include "catalogue/folder_guard.h"

#include "catalogue/creating.h"
#include "platform/strings.h"

namespace zx::catalogue {
namespace {

using Parts = std::vector<std::string>;

bool SameName(const std::string& a, const std::string& b) { return platform::EqualNoCase(a, b); }

// Whether a's names begin with all of b's (a is b or lies inside it).
bool StartsWith(const Parts& a, const Parts& b) {
  // An empty list would be a prefix of every path, so a path without a fixed place is made to
  // contain nothing; two such paths are not the same folder either.
  if (b.empty() || a.size() < b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (!SameName(a[i], b[i])) return false;
  return true;
}

bool SameParts(const Parts& a, const Parts& b) { return a.size() == b.size() && StartsWith(a, b); }

// How the folder to delete stands to a folder in use.
struct Relation {
  bool same = false;
  bool above = false;  // the folder in use lies inside the one to delete
  bool inside = false;
};

Relation RelationTo(const Parts& folder, const std::string& other) {
  const Parts used = FolderParts(other);
  Relation relation;
  if (used.empty()) return relation;
  relation.same = SameParts(folder, used);
  // With folder C:\A and a used folder C:\A\B, the used list begins with C: and A, so above is
  // set: deleting the folder would take the used one along.
  relation.above = !relation.same && StartsWith(used, folder);
  relation.inside = !relation.same && StartsWith(folder, used);
  return relation;
}

bool Touches(const Parts& folder, const std::string& other) {
  const Relation relation = RelationTo(folder, other);
  return relation.same || relation.above || relation.inside;
}

bool InUseBy(const Catalogue& catalogue, const Parts& folder, const std::string& owner) {
  if (catalogue.bases.empty()) return false;
  const BaseRecord& system = catalogue.bases[0];
  if (Touches(folder, system.basePath) || Touches(folder, system.systemPath)) return true;
  const Relation bases = RelationTo(folder, BasesFolder(catalogue));
  if (bases.same || bases.above) return true;
  // Position 0 is the system base, already tested above with the stricter Touches.
  for (std::size_t at = 1; at < catalogue.bases.size(); ++at) {
    const BaseRecord& base = catalogue.bases[at];
    const Relation relation = RelationTo(folder, base.basePath);
    if (relation.same || relation.above) return true;
    // Only a direction's folder, passed with its base's identifier as owner, may lie inside that
    // base; with no owner each base refuses what lies inside it.
    if (relation.inside && (owner.empty() || !SameName(base.uuid, owner))) return true;
    // The owner's directions count too, so the direction being removed must already be off the
    // list.
    for (const DirectionRecord& direction : base.directions)
      if (Touches(folder, direction.path)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> FolderParts(const std::string& path) {
  std::string text = path;
  for (char& c : text)
    if (c == '/') c = '\\';
  Parts parts;
  std::size_t at = 0;
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    // "C:name" is relative to the drive's current folder.
    if (text.size() < 3 || text[2] != '\\') return {};
    parts.push_back(text.substr(0, 2));
    at = 3;
  } else if (text.rfind("\\\\", 0) == 0) {
    const std::size_t server = text.find('\\', 2);
    if (server == std::string::npos || server == 2) return {};
    std::size_t share = text.find('\\', server + 1);
    if (share == std::string::npos) share = text.size();
    if (share == server + 1) return {};
    // Server and share form one root part: \\s\d\x gives \\s\d and x, so ".." cannot climb out of
    // the share.
    parts.push_back(text.substr(0, share));
    at = share;
  } else {
    return {};  // relative, or rooted on whatever drive is current
  }
  while (at < text.size()) {
    std::size_t end = text.find('\\', at);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(at, end - at);
    at = end + 1;
    if (name != "." && name != "..") {
      // Windows drops trailing dots and blanks: "EDBase." is "EDBase".
      while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    }
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (parts.size() == 1) return {};
      parts.pop_back();
      continue;
    }
    parts.push_back(name);
  }
  return parts;
}

bool SameFolder(const std::string& a, const std::string& b) { return SameParts(FolderParts(a), FolderParts(b)); }

bool StrictlyInside(const std::string& folder, const std::string& outer) {
  const Parts inner = FolderParts(folder);
  const Parts base = FolderParts(outer);
  // A bare root is refused as outer, since everything on the drive would lie inside it.
  return base.size() >= 2 && inner.size() > base.size() && StartsWith(inner, base);
}

bool FoldersOverlap(const std::string& a, const std::string& b) {
  return SameFolder(a, b) || StrictlyInside(a, b) || StrictlyInside(b, a);
}

bool MayDeleteFolder(const Catalogue& catalogue, const std::string& folder, const std::string& owner) {
  const Parts parts = FolderParts(folder);
  if (parts.size() < 2) return false;  // relative, or a drive root
  if (InUseBy(catalogue, parts, owner)) return false;
  // Every whole registration, a base under both roots twice.
  Catalogue now(catalogue.Env());
  now.Load(true);
  return !InUseBy(now, parts, owner);
}

}  // namespace zx::catalogue
