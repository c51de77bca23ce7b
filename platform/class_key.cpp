/*
 * Formats class identifiers as registry text; ClassKeyPath puts the key prefix before what
 * GuidText returns.
 */
#include <cstdio>

#include "platform/activation.h"

namespace zx::platform {

std::string GuidText(REFGUID guid) {
  // Room for 38 characters (32 digits, 4 hyphens, 2 braces) and the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3),
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                guid.Data4[7]);
  return text;
}

std::string ClassKeyPath(REFCLSID clsid) { return "CLSID\\" + GuidText(clsid); }

}  // namespace zx::platform
