#include "tests/support/format_checker.h"

#include <functional>

#include "platform/unicode.h"

namespace zx::test::compound {
namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                                         (static_cast<std::uint32_t>(b[at + 3]) << 24))
                            : kFree;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 2 <= b.size() ? static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

int Compare(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = platform::unicode::ToUpper(a[i]), y = platform::unicode::ToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::string FormatReport::Text() const {
  std::string text;
  for (const std::string& p : problems) text += p + "\n";
  return text;
}

FormatReport CheckFormat(const std::vector<std::uint8_t>& f) {
  FormatReport r;
  auto fail = [&](const std::string& what) { r.problems.push_back(what); };
  if (f.size() < 512) {
    fail("shorter than a header");
    return r;
  }
  if (U32(f, 0) != 0xE011CFD0u || U32(f, 4) != 0xE11AB1A1u) fail("signature");
  if (U16(f, 0x18) != 0x3E) fail("minor version");
  r.version = U16(f, 0x1A);
  const std::uint16_t shift = U16(f, 0x1E);
  if (!((r.version == 3 && shift == 9) || (r.version == 4 && shift == 12))) {
    fail("version/sector shift");
    return r;
  }
  if (U16(f, 0x1C) != 0xFFFE || U16(f, 0x20) != 6 || U32(f, 0x38) != 4096) fail("byte order/mini shift/cutoff");
  const std::uint32_t ss = 1u << shift, per = ss / 4;
  if (f.size() % ss != 0) fail("file size not whole sectors");
  if (r.version == 3 && f.size() > 0x80000000ull) fail("version 3 file over 2 GB");
  const std::uint32_t sectors = static_cast<std::uint32_t>(f.size() / ss - 1);
  auto off = [&](std::uint32_t s) { return (static_cast<std::size_t>(s) + 1) * ss; };

  r.fatSectors = U32(f, 0x2C);
  r.difatSectors = U32(f, 0x48);
  std::vector<std::uint32_t> fatLocations;
  for (std::uint32_t i = 0; i < 109; ++i) {
    const std::uint32_t v = U32(f, 0x4C + 4 * i);
    if (i < r.fatSectors) fatLocations.push_back(v);
    else if (v != kFree) fail("unused header DIFAT entry not FREESECT");
  }
  std::vector<std::uint32_t> difat;
  std::uint32_t d = U32(f, 0x44);
  for (std::uint32_t k = 0; k < r.difatSectors; ++k) {
    if (d >= sectors) {
      fail("DIFAT chain leaves the file");
      return r;
    }
    difat.push_back(d);
    for (std::uint32_t i = 0; i + 1 < per; ++i) {
      const std::uint32_t v = U32(f, off(d) + 4 * i);
      if (fatLocations.size() < r.fatSectors) fatLocations.push_back(v);
      else if (v != kFree) fail("unused DIFAT entry not FREESECT");
    }
    d = U32(f, off(d) + 4 * (per - 1));
  }
  if (d != kEnd) fail("DIFAT not ended with ENDOFCHAIN");
  if (fatLocations.size() != r.fatSectors) {
    fail("FAT sector count");
    return r;
  }
  std::vector<std::uint32_t> fat;
  for (const std::uint32_t s : fatLocations) {
    if (s >= sectors) {
      fail("FAT sector outside the file");
      return r;
    }
    for (std::uint32_t i = 0; i < per; ++i) fat.push_back(U32(f, off(s) + 4 * i));
  }
  std::vector<int> owner(fat.size(), 0);
  for (const std::uint32_t s : fatLocations) {
    if (fat[s] != kFat) fail("FAT sector not marked FATSECT");
    owner[s]++;
  }
  for (const std::uint32_t s : difat) {
    if (s < fat.size() && fat[s] != kDifat) fail("DIFAT sector not marked DIFSECT");
    if (s < owner.size()) owner[s]++;
  }
  for (std::size_t s = sectors; s < fat.size(); ++s)
    if (fat[s] != kFree) fail("FAT entry past the end of the file not FREESECT");
  if (fat.size() < sectors) r.uncovered = static_cast<std::uint32_t>(sectors - fat.size());

  auto chain = [&](std::uint32_t start) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = start; s != kEnd; s = fat[s]) {
      if (s >= sectors || s >= fat.size() || out.size() > fat.size()) {
        fail("chain leaves the file");
        break;
      }
      owner[s]++;
      out.push_back(s);
    }
    return out;
  };
  const std::vector<std::uint32_t> dirChain = chain(U32(f, 0x30));
  if (r.version == 4 && U32(f, 0x28) != dirChain.size()) fail("directory sector count");
  const std::vector<std::uint32_t> miniFatChain = U32(f, 0x3C) == kEnd ? std::vector<std::uint32_t>{} : chain(U32(f, 0x3C));
  if (miniFatChain.size() != U32(f, 0x40)) fail("mini-FAT sector count");
  std::vector<std::uint32_t> miniFat;
  for (const std::uint32_t s : miniFatChain)
    for (std::uint32_t i = 0; i < per; ++i) miniFat.push_back(U32(f, off(s) + 4 * i));

  struct E {
    std::u16string name;
    std::uint8_t type, color;
    std::uint32_t left, right, child, start;
    std::uint64_t size;
  };
  std::vector<E> dir;
  for (const std::uint32_t s : dirChain)
    for (std::uint32_t i = 0; i < ss / 128; ++i) {
      const std::size_t p = off(s) + i * 128;
      E e{};
      const std::uint16_t nameBytes = U16(f, p + 64);
      for (std::uint32_t c = 0; c + 1 < nameBytes / 2u; ++c) e.name.push_back(static_cast<char16_t>(U16(f, p + 2 * c)));
      e.type = f[p + 66];
      e.color = f[p + 67];
      e.left = U32(f, p + 68);
      e.right = U32(f, p + 72);
      e.child = U32(f, p + 76);
      e.start = U32(f, p + 116);
      e.size = r.version == 3 ? U32(f, p + 120) : (U32(f, p + 120) | (static_cast<std::uint64_t>(U32(f, p + 124)) << 32));
      dir.push_back(e);
    }
  r.entries = static_cast<std::uint32_t>(dir.size());
  if (dir.empty() || dir[0].type != 5) {
    fail("no root entry");
    return r;
  }
  const std::vector<std::uint32_t> miniChain = dir[0].size ? chain(dir[0].start) : std::vector<std::uint32_t>{};
  if (dir[0].size > miniChain.size() * ss) fail("mini stream shorter than recorded");
  std::vector<int> miniOwner(miniFat.size(), 0);

  std::vector<int> seen(dir.size(), 0);
  // Each storage's tree: order, colours, black height; then its streams' chains.
  std::function<void(std::uint32_t)> storage = [&](std::uint32_t id) {
    if (dir[id].child != kNone && dir[dir[id].child].color != 1) fail("tree root not black");
    std::vector<std::uint32_t> inOrder;
    int blackHeight = -1;
    std::function<void(std::uint32_t, int, std::uint32_t, bool)> walk = [&](std::uint32_t n, int blacks, std::uint32_t depth, bool parentRed) {
      if (n == kNone) {
        if (blackHeight < 0) blackHeight = blacks;
        if (blacks != blackHeight) fail("unequal black height");
        return;
      }
      if (n >= dir.size() || seen[n]++) {
        fail("directory entry reached twice");
        return;
      }
      r.maxTreeDepth = std::max(r.maxTreeDepth, depth);
      const bool red = dir[n].color == 0;
      if (red && parentRed) fail("red node with a red child");
      walk(dir[n].left, blacks + (red ? 0 : 1), depth + 1, red);
      inOrder.push_back(n);
      walk(dir[n].right, blacks + (red ? 0 : 1), depth + 1, red);
    };
    walk(dir[id].child, 0, 1, false);
    for (std::size_t i = 1; i < inOrder.size(); ++i)
      if (Compare(dir[inOrder[i - 1]].name, dir[inOrder[i]].name) >= 0) fail("siblings out of order");
    for (const std::uint32_t n : inOrder) {
      const E& e = dir[n];
      if (e.type == 1) {
        storage(n);
      } else if (e.type == 2 && e.size > 0) {
        if (e.size < 4096) {
          std::size_t count = 0;
          for (std::uint32_t m = e.start; m != kEnd; m = miniFat[m], ++count) {
            if (m >= miniFat.size() || static_cast<std::uint64_t>(m) * 64 >= dir[0].size || count > miniFat.size()) {
              fail("mini chain out of range");
              break;
            }
            miniOwner[m]++;
          }
          if (count * 64 < e.size) fail("mini chain too short");
        } else if (chain(e.start).size() * ss < e.size) {
          fail("chain too short");
        }
      } else if (e.type != 2) {
        fail("bad entry type in a tree");
      }
    }
  };
  seen[0] = 1;
  storage(0);
  for (std::size_t s = 0; s < sectors && s < fat.size(); ++s) {
    if (owner[s] > 1) fail("sector " + std::to_string(s) + " owned twice");
    if (owner[s] == 0 && fat[s] != kFree) fail("sector " + std::to_string(s) + " in use but owned by nothing");
    if (owner[s] == 1 && fat[s] == kFree) fail("owned sector marked free");
  }
  for (std::size_t m = 0; m < miniOwner.size(); ++m) {
    if (miniOwner[m] > 1) fail("mini sector owned twice");
    if (miniOwner[m] == 0 && miniFat[m] != kFree) fail("mini sector in use but owned by nothing");
  }
  for (std::size_t id = 1; id < dir.size(); ++id)
    if (!seen[id] && dir[id].type != 0) fail("entry outside every tree");
  return r;
}

}  // namespace zx::test::compound
