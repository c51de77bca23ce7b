/*
 * Decides which STGM mode words are accepted for files and for the elements in them, by testing
 * the access bits, the sharing bits and STGM_CREATE.
 */
#include "platform/compound/modes.h"

namespace zx::compound {

HRESULT CheckFileMode(DWORD mode, bool creating) {
  // Access is 0, 1 or 2; both bits together name none.
  if ((mode & 3) == 3) return STG_E_INVALIDFLAG;
  const DWORD allowed = 3 | 0x70 | (creating ? STGM_CREATE : 0);
  if (mode & ~allowed) return STG_E_INVALIDFLAG;
  const DWORD share = mode & 0x70;
  if (creating) {
    if (share != STGM_SHARE_EXCLUSIVE || !ModeWrites(mode)) return STG_E_INVALIDFLAG;
    return S_OK;
  }
  if (share == STGM_SHARE_EXCLUSIVE) return S_OK;
  // Readers that deny writing may share the file with each other.
  if (share == STGM_SHARE_DENY_WRITE && !ModeWrites(mode)) return S_OK;
  return STG_E_INVALIDFLAG;
}

HRESULT CheckElementMode(DWORD mode, bool creating) {
  // Has to precede the mask test below, which would answer STG_E_INVALIDFLAG for the same bit.
  if (mode & STGM_TRANSACTED) return STG_E_INVALIDFUNCTION;
  if ((mode & 3) == 3) return STG_E_INVALIDFLAG;
  const DWORD allowed = 3 | 0x70 | (creating ? STGM_CREATE : 0);
  if (mode & ~allowed) return STG_E_INVALIDFLAG;
  if ((mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  if (creating && !ModeWrites(mode)) return STG_E_INVALIDFLAG;
  return S_OK;
}

}  // namespace zx::compound
