#include "platform/posix/name_pattern.h"

#include <string>
#include <vector>

#include "platform/posix/windows_path.h"

namespace zx::platform {
namespace {

constexpr char16_t kAnyRun = u'*';
constexpr char16_t kAnyOne = u'?';
constexpr char16_t kDotOrEnd = 0xFFFF;  // a noncharacter: never part of a name

std::u16string Compile(const std::string& pattern) {
  std::u16string p = pattern == "*.*" ? u"*" : FoldFileName(pattern);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != u'.') continue;
    std::size_t k = i + 1;
    while (k < p.size() && (p[k] == kAnyRun || p[k] == u'.')) ++k;
    if (k == p.size()) p[i] = kDotOrEnd;
  }
  return p;
}

}  // namespace

bool MatchesNamePattern(const std::string& pattern, const std::string& name) {
  const std::u16string p = Compile(pattern);
  const std::u16string n = FoldFileName(name);
  // matches[j]: the pattern from position i on matches the name from j on;
  // filled from the end of the pattern backwards.
  std::vector<char> matches(n.size() + 1, 0), next(n.size() + 1, 0);
  next[n.size()] = 1;  // empty pattern, empty rest of name
  for (std::size_t i = p.size(); i-- > 0;) {
    const char16_t c = p[i];
    for (std::size_t j = n.size() + 1; j-- > 0;) {
      const bool more = j < n.size();
      bool ok = false;
      if (c == kAnyRun) ok = next[j] || (more && matches[j + 1]);
      else if (c == kAnyOne) ok = more && next[j + 1];
      else if (c == kDotOrEnd) ok = more ? (n[j] == u'.' && next[j + 1]) : next[j];
      else ok = more && n[j] == c && next[j + 1];
      matches[j] = ok;
    }
    matches.swap(next);
  }
  return next[0];
}

}  // namespace zx::platform
