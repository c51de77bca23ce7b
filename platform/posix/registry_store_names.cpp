#include "platform/posix/registry_store_names.h"

#include "platform/unicode.h"

namespace zx::platform::registry_store {
namespace {

constexpr char16_t kEscapedByteBase = 0xDC00;

// Length of the valid UTF-8 sequence at text[i] and its code point, or 0.
std::size_t DecodeSequence(std::string_view text, std::size_t i, char32_t* point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *point = c;
  return length;
}

// Hands each UTF-16 unit of a name to `unit`, without building the string:
// folding and counting run on every call.
template <class Unit>
void ForEachUnit(std::string_view name, Unit unit) {
  std::size_t i = 0;
  while (i < name.size()) {
    const auto b0 = static_cast<unsigned char>(name[i]);
    if (b0 < 0x80) {
      unit(static_cast<char16_t>(b0));
      ++i;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = DecodeSequence(name, i, &point);
    if (length == 0) {
      unit(static_cast<char16_t>(kEscapedByteBase + b0));
      ++i;
    } else if (point < 0x10000) {
      unit(static_cast<char16_t>(point));
      i += length;
    } else {
      point -= 0x10000;
      unit(static_cast<char16_t>(0xD800 + (point >> 10)));
      unit(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
      i += length;
    }
  }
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
