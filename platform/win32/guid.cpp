// GUIDs on Windows: the platform's own calls.
#include "platform/guid.h"

#include "platform/strings.h"

namespace zx::platform {

HRESULT NewGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  return CoCreateGuid(guid);
}

std::string GuidToString(const GUID& guid) {
  OLECHAR text[40];
  if (StringFromGUID2(guid, text, 40) == 0) return {};
  return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

}  // namespace zx::platform
