// How value data leaves the registry store: the size and terminator rules
// of RegQueryValueExA and RegEnumValueA, and access masks.
#pragma once

#include "platform/com.h"
#include "platform/posix/registry_store.h"

namespace zx::platform::registry_store {

bool IsStringType(DWORD type);

// Hands a found value to the caller's buffers. *size must be given when data
// is. A buffer too small gives ERROR_MORE_DATA with *size set to the size
// needed and the buffer untouched; a string that lacks its terminator gets
// one when the buffer has room for it.
LONG CopyValueOut(const StoredValue& value, DWORD* type, BYTE* data, DWORD* size);

// The rights a requested access mask grants (generic rights mapped).
REGSAM GrantedAccess(REGSAM requested);

// The same for a key of a store this user may only read: ERROR_ACCESS_DENIED
// when the mask asks for any right to change the key, as the platform answers
// a user whom the key's security lets only read; MAXIMUM_ALLOWED grants
// reading.
LONG GrantedReadAccess(REGSAM requested, REGSAM* granted);

}  // namespace zx::platform::registry_store
