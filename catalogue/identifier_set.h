// A set of base identifiers, compared as CanonicalIdentifier compares them:
// without regard to case. Reading the users lists asks it once for every
// description, so it is kept small and flat: an identifier in the registry's
// form of a GUID ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters)
// is held as its 128 bits in one open table; any other text as its
// canonical text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zx::catalogue {

class IdentifierSet {
 public:
  // Room for as many identifiers in all without the table growing.
  void Reserve(std::size_t count);
  // Adds the identifier; true when it was not there yet.
  bool Insert(std::string_view uuid);
  bool Contains(std::string_view uuid) const;
  std::size_t size() const { return used_ + texts_.size(); }

 private:
  struct Slot {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool used = false;
  };
  void Grow(std::size_t capacity);
  std::size_t Place(std::uint64_t high, std::uint64_t low) const;  // the slot holding it, or the free one to take

  std::vector<Slot> slots_;  // empty, or a power of two in size, at most half used
  std::size_t used_ = 0;
  std::unordered_set<std::string> texts_;
};

}  // namespace zx::catalogue
