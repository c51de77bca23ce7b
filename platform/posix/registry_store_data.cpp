/*
 * Copies a stored value out to a caller's pointers and maps requested access masks to granted
 * rights. No state is kept between calls. The read-only mapping runs the general one first and
 * checks its result, so generic rights are judged by what they expand to.
 */
#include "platform/posix/registry_store_data.h"

#include <cstring>

namespace zx::platform::registry_store {
namespace {

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;
constexpr REGSAM kWriteDac = 0x00040000u;
constexpr REGSAM kWriteOwner = 0x00080000u;
constexpr REGSAM kChangingRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | kWriteDac | kWriteOwner;

}  // namespace

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

LONG CopyValueOut(const StoredValue& value, DWORD* type, BYTE* data, DWORD* size) {
  const auto stored = static_cast<DWORD>(value.data.size());
  if (type) *type = value.type;
  if (data) {
    if (*size < stored) {
      *size = stored;
      return ERROR_MORE_DATA;
    }
    if (stored > 0) {
      std::memcpy(data, value.data.data(), stored);
      // A REG_SZ of 3 bytes without a terminator gets data[3] = 0 in a 4-byte buffer, yet *size
      // reports 3; a 3-byte buffer succeeds unterminated.
      if (IsStringType(value.type) && stored < *size && value.data.back() != '\0') data[stored] = 0;
    }
  }
  if (size) *size = stored;
  return ERROR_SUCCESS;
}

REGSAM GrantedAccess(REGSAM requested) {
  REGSAM granted = requested & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  if (granted & (kGenericRead | kGenericExecute)) granted |= KEY_READ;
  if (granted & kGenericWrite) granted |= KEY_WRITE;
  if (granted & (kGenericAll | kMaximumAllowed)) granted |= KEY_ALL_ACCESS;
  return granted;
}

LONG GrantedReadAccess(REGSAM requested, REGSAM* granted) {
  *granted = GrantedAccess(requested & ~kMaximumAllowed);
  // Held back from GrantedAccess above, which would expand it to KEY_ALL_ACCESS and so get the
  // request refused below.
  if (requested & kMaximumAllowed) *granted |= KEY_READ;
  if (*granted & kChangingRights) {
    *granted = 0;
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

}  // namespace zx::platform::registry_store
