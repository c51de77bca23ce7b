// The statuses with which saving and loading refuse what comes from outside.
#pragma once

#include "platform/com.h"

namespace zx::storage {

// A stored identifier that is not a GUID in registry form (it would become a
// folder name and a registry key name).
inline constexpr HRESULT kStoredIdentifierRefused = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// An element name that would become a file name but is no plain file name:
// ".", "..", a folder separator, a drive colon, a control character or a
// device name.
inline constexpr HRESULT kFileNameRefused = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
// A name or path holding a character that the system code page cannot hold.
inline constexpr HRESULT kNotInCodePage = HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);

// A base being restored under its own identifier while a base of that
// identifier is registered, and it was not asked to replace it.
inline constexpr HRESULT kBaseOnMachine = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
// A base being restored under its own name while another base (another
// identifier, or the system base) bears that name.
inline constexpr HRESULT kNameTaken = HRESULT_FROM_WIN32(ERROR_DUP_NAME);

}  // namespace zx::storage
