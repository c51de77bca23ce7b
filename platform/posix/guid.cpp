// GUIDs on Linux: 128 random bits from the kernel, marked as a version 4
// (random) GUID of the standard variant, the kind CoCreateGuid makes.
#include "platform/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace zx::platform {

// The caller's GUID is written only once all 16 bytes have arrived, so a failure leaves it as it
// was.
HRESULT NewGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  std::uint8_t bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, or be interrupted by a signal, so the loop
  // asks for the rest.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += static_cast<std::size_t>(n);
  }
  // The version goes in the high four bits, the variant in the top two of byte 8: 0xAB becomes
  // 0x4B here, 0xFF becomes 0xBF there.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  guid->Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  guid->Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
  return S_OK;
}

std::string GuidToString(const GUID& guid) {
  char text[40];
  const int length = std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                                   guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                                   guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  // 32 digits, four hyphens and two braces make 38; otherwise the result is empty.
  if (length != 38) return {};
  return std::string(text, 38);
}

}  // namespace zx::platform
