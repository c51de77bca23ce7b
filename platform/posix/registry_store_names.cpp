#include "platform/posix/registry_store_names.h"

#include "platform/unicode.h"

namespace zx::platform::registry_store {
namespace {

// Hands each UTF-16 unit of a name to `unit`, without building the string:
// folding and counting run on every call. Stray bytes become units of their
// own, so distinct names never merge.
template <class Unit>
void ForEachUnit(std::string_view name, Unit unit) {
  unicode::ForEachUtf16UnitLossless(name, unit);
}

}  // namespace

std::u16string DecodeName(std::string_view name) {
  std::u16string out;
  out.reserve(name.size());
  ForEachUnit(name, [&](char16_t unit) { out.push_back(unit); });
  return out;
}

std::size_t NameUnits(std::string_view name) {
  std::size_t count = 0;
  ForEachUnit(name, [&](char16_t) { ++count; });
  return count;
}

std::string FoldName(std::string_view name) {
  std::string folded;
  folded.reserve(name.size() * 2);
  ForEachUnit(name, [&](char16_t unit) {
    const char16_t lower = unicode::ToLower(unit);
    folded.push_back(static_cast<char>(lower >> 8));
    folded.push_back(static_cast<char>(lower & 0xFF));
  });
  return folded;
}

LONG SplitKeyPath(const char* subKey, std::vector<std::string>* parts) {
  parts->clear();
  if (!subKey || !*subKey) return ERROR_SUCCESS;
  const std::string_view path(subKey);
  if (NameUnits(path) > kMaxSubkeyArgumentUnits) return ERROR_MORE_DATA;
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      const std::string_view part = path.substr(start, end - start);
      if (NameUnits(part) > kMaxKeyNameUnits) return ERROR_INVALID_PARAMETER;
      parts->emplace_back(part);
    }
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

}  // namespace zx::platform::registry_store
