// Constants and little-endian access of the Compound File Binary format.
#pragma once

#include <cstdint>
#include <cstring>

namespace zx::compound {

// Special sector numbers.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
// Marks in the FAT a sector that holds part of the FAT itself.
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// Same value as kFreeSector but used for directory entry numbers: no such entry.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Directory entry kinds.
constexpr std::uint8_t kTypeEmpty = 0;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kHeaderSize = 512;
// The header's table starts at byte 76, and (512 - 76) / 4 = 109.
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kDirEntrySize = 128;
constexpr std::uint32_t kMiniSectorShift = 6;
// Must stay equal to 1 << kMiniSectorShift.
constexpr std::uint32_t kMiniSectorSize = 64;
// Streams shorter than this live in 64-byte mini sectors.
constexpr std::uint32_t kMiniStreamCutoff = 4096;
// In UTF-16 units; with the terminating zero a name fills the entry's 64-byte field.
constexpr std::uint32_t kMaxNameLength = 31;

// A version 3 file must stay below 2 GB; a version 4 file keeps the sector
// holding the range-lock bytes at 0x7FFFFF00 reserved.
constexpr std::uint64_t kVersion3MaxFileSize = 0x80000000ull;
// In 4096-byte sectors the reserved one starts at 0x7FFFF000.
constexpr std::uint64_t kRangeLockOffset = 0x7FFFFF00ull;

// Works byte by byte, so p needs no alignment and the host's byte order does not matter: bytes 34
// 12 give 0x1234.
inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const std::uint8_t* p) {
  // Widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put64(std::uint8_t* p, std::uint64_t v) {
  Put32(p, static_cast<std::uint32_t>(v));
  Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace zx::compound
