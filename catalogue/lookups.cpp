// Finding bases by position and by name.
#include <string>

#include "catalogue/catalogue.h"
#include "platform/strings.h"

namespace zx::catalogue {

long Catalogue::CheckPosition(long position) const {
  // The sign is tested first, because a negative position cast to size_t would become a huge
  // number.
  return (position >= 0 && static_cast<std::size_t>(position) < bases.size()) ? position : -1;
}

long Catalogue::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < bases.size(); ++i)
    if (platform::EqualNoCase(bases[i].name, name)) return static_cast<long>(i);
  return -1;
}

// Leaves copy untouched when the name is not found.
bool Catalogue::FindByName(std::string_view name, BaseRecord& copy) const {
  const long position = IndexOfName(name);
  if (position < 0) return false;
  copy = bases[static_cast<std::size_t>(position)];
  return true;
}

bool Catalogue::NameExists(std::string_view name) const { return IndexOfName(name) >= 0; }

std::string Catalogue::UniqueName(const std::string& name) const {
  if (!NameExists(name)) return name;
  // Ends because the list is finite: with "Main" and "main(1)" taken, "Main" becomes "Main(2)".
  for (long n = 1;; ++n) {
    std::string candidate = name + "(" + std::to_string(n) + ")";
    if (!NameExists(candidate)) return candidate;
  }
}

bool Catalogue::GetCopy(long position, BaseRecord& copy) const {
  // Must come before the indexing below; on a bad position copy keeps what it held.
  if (CheckPosition(position) < 0) return false;
  copy = bases[static_cast<std::size_t>(position)];
  return true;
}

}  // namespace zx::catalogue
