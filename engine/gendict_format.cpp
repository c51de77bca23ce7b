/*
 * Splits dictionary text into lines and checks them in a fixed order: magic line, title, entries.
 * The quick test of the head and the full parse share one line splitter, so they agree on line
 * endings. The full parse tells a foreign file (kNotGenDict) from a damaged one (kBrokenGenDict).
 */
#include "engine/gendict_format.h"

#include <vector>

#include "engine_contract/engine_interfaces.h"

namespace zx::engine {
namespace {

// A final LF adds no empty line: "a\n" gives one line, "a\n\nb" gives three, and empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool HasMagic(const std::string& text) {
  // The magic line has 11 characters, so 64 bytes hold it with its line end; a longer first line
  // is cut but still differs.
  const std::vector<std::string> lines = Lines(text.substr(0, 64));
  return !lines.empty() && lines[0] == kMagicLine;
}

// On failure contents may already be partly filled, so callers should use it only after S_OK.
HRESULT ParseGenDict(const std::string& text, GenDictContents* contents) {
  const std::vector<std::string> lines = Lines(text);
  if (lines.empty() || lines[0] != kMagicLine) return kNotGenDict;
  const std::string titleKey = "Title=";
  if (lines.size() < 2 || lines[1].compare(0, titleKey.size(), titleKey) != 0) return kBrokenGenDict;
  // With 224 - 6 = 218 bytes available, a title may have 1 to 217 bytes plus its terminator.
  contents->title = lines[1].substr(titleKey.size());
  // The title and its terminator fit in the information block.
  if (contents->title.empty() || contents->title.size() + 1 > kInfoBlockSize - kInfoTitleOffset) return kBrokenGenDict;
  contents->entries = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::size_t equals = lines[i].find('=');
    // Only the first '=' matters: "a=b=c" and "word=" each count as one entry, while "=x" is
    // refused.
    if (equals == std::string::npos || equals == 0) return kBrokenGenDict;
    ++contents->entries;
  }
  return S_OK;
}

}  // namespace zx::engine
