/*
 * Translates between root key names and handles through one table, so parsing and display accept
 * and print the same four names.
 */
#include "tools/regfile/reg_roots.h"

#include <array>

namespace zx::regfile {
namespace {

struct RootEntry {
  std::u16string_view name;
  HKEY key;
};

std::array<RootEntry, 4> Roots() {
  return {{{u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
           {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
           {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
           {u"HKEY_USERS", HKEY_USERS}}};
}

// Folds only a to z; the table's names are already upper case, so only the input needs folding.
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

bool RootFromName(std::u16string_view name, HKEY* root) {
  for (const RootEntry& entry : Roots()) {
    // Requiring equal length first keeps the index within both names and refuses prefixes.
    if (entry.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = AsciiUpper(name[i]) == entry.name[i];
    if (same) {
      *root = entry.key;
      return true;
    }
  }
  return false;
}

std::u16string RootName(HKEY root) {
  for (const RootEntry& entry : Roots())
    if (entry.key == root) return std::u16string(entry.name);
  return {};
}

}  // namespace zx::regfile
