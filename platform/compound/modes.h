// The access modes the engine accepts: direct mode, share-exclusive elements.
#pragma once

#include "platform/com.h"

namespace zx::compound {

inline bool ModeWrites(DWORD mode) {
  const DWORD access = mode & 3;
  return access == STGM_WRITE || access == STGM_READWRITE;
}

// For StgCreateDocfile (creating) and StgOpenStorage. Transacted files are
// not offered (STG_E_INVALIDFLAG).
HRESULT CheckFileMode(DWORD mode, bool creating);

// For creating and opening elements inside a storage; a transacted element
// answers STG_E_INVALIDFUNCTION, as the platform's docfile does.
HRESULT CheckElementMode(DWORD mode, bool creating);

}  // namespace zx::compound
