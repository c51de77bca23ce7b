// The engine's general dictionary file: text in the system code page.
//
//   ZXGENDICT 1                 magic line
//   Title=General English       the title the catalogue shows
//   word=translation            entries, one a line; blank lines are skipped
//
// Lines end with LF or CR LF.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"

namespace zx::engine {

inline constexpr const char* kMagicLine = "ZXGENDICT 1";
inline constexpr std::uint16_t kFormatVersion = 1;

struct GenDictContents {
  std::string title;
  std::uint32_t entries = 0;
};

// True when the text begins with the magic line.
bool HasMagic(const std::string& text);
// The title and the number of entries; kBrokenGenDict for a missing or
// over-long title or an entry without '='.
HRESULT ParseGenDict(const std::string& text, GenDictContents* contents);

}  // namespace zx::engine
