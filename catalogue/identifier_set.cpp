/*
 * Holds a set of identifiers in two stores, chosen by GuidBits: the bits of a GUID text go into an
 * open table probed slot by slot, any other text into a string set. Insert and Contains make the
 * same choice, so a text is looked for where it was put. Insert keeps at least half the table
 * free, which is what lets the probing in Place end.
 */
#include "catalogue/identifier_set.h"

#include "catalogue/creating.h"

namespace zx::catalogue {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 128 bits of an identifier in the registry's form of a GUID; false for
// any other text. Two such texts are one identifier without regard to case
// exactly when their bits are equal, and no other text equals one of them
// without regard to case.
bool GuidBits(std::string_view text, std::uint64_t* high, std::uint64_t* low) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  std::uint64_t parts[2] = {0, 0};
  int digits = 0;
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (at == 9 || at == 14 || at == 19 || at == 24) {
      if (text[at] != '-') return false;
      continue;
    }
    const int value = HexValue(text[at]);
    if (value < 0) return false;
    // Digits 0 to 15 fill the high half and 16 to 31 the low one, four bits each.
    std::uint64_t& part = parts[digits / 16];
    part = (part << 4) | static_cast<std::uint64_t>(value);
    ++digits;
  }
  *high = parts[0];
  *low = parts[1];
  return true;
}

// Place keeps only the low bits of the result, so both halves are stirred into them.
std::uint64_t Mixed(std::uint64_t high, std::uint64_t low) {
  std::uint64_t x = high ^ (low * 0x9E3779B97F4A7C15ull);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace

// Needs a table that is not empty: Insert grows it first and Contains checks.
std::size_t IdentifierSet::Place(std::uint64_t high, std::uint64_t low) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(Mixed(high, low)) & mask;
  while (slots_[at].used && (slots_[at].high != high || slots_[at].low != low)) at = (at + 1) & mask;
  return at;
}

void IdentifierSet::Grow(std::size_t capacity) {
  // For 9 identifiers 16 is less than 18, so the size becomes 32; it stays a power of two because
  // Place uses size - 1 as a mask.
  std::size_t size = 16;
  while (size < capacity * 2) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old(size);
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.used) slots_[Place(slot.high, slot.low)] = slot;
}

void IdentifierSet::Reserve(std::size_t count) { Grow(count); }

bool IdentifierSet::Insert(std::string_view uuid) {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  if (!GuidBits(uuid, &high, &low)) return texts_.insert(CanonicalIdentifier(uuid)).second;
  // Done before the slot is looked up, since growing moves the slots.
  if ((used_ + 1) * 2 > slots_.size()) Grow(used_ + 1);
  Slot& slot = slots_[Place(high, low)];
  if (slot.used) return false;
  slot = Slot{high, low, true};
  ++used_;
  return true;
}

bool IdentifierSet::Contains(std::string_view uuid) const {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  if (!GuidBits(uuid, &high, &low)) return texts_.count(CanonicalIdentifier(uuid)) != 0;
  return !slots_.empty() && slots_[Place(high, low)].used;
}

}  // namespace zx::catalogue
