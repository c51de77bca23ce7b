// The statuses the operations that change bases answer for failures of the
// registry and the disk.
#pragma once

#include "platform/com.h"

namespace zx::catalogue {

// The HRESULT of a Win32 status: S_OK for ERROR_SUCCESS.
inline HRESULT FromWin32(LONG status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
}

// The base is no longer registered where this catalogue loaded it from:
// another program removed it or moved it to the other root. The registry's
// own answer for a key deleted under an open handle.
inline const HRESULT kBaseNotRegistered = HRESULT_FROM_WIN32(ERROR_KEY_DELETED);

}  // namespace zx::catalogue
