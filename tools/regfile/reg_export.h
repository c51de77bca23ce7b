// A key and its subtree written in the editor's version 5.00 format.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"
#include "tools/regfile/reg_error.h"

namespace zx::regfile {

// The text of the export (without the byte-order mark), for a key named as
// the editor names it ("HKEY_LOCAL_MACHINE\Software\Corvane"): the header,
// then each key from the named one down, keys and values in the registry's
// enumeration order, each key's block ending in a blank line. A key that
// does not exist is an error.
bool ExportKeyText(platform::Registry& registry, std::string_view keyName, std::u16string* text, RegError* error);

}  // namespace zx::regfile
