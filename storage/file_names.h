// Which element names may become file names in a direction's folder.
#pragma once

#include <string_view>

namespace zx::storage {

// True for a plain file name that stays inside the folder it is put in and
// names one file there on both builds: not empty, not "." or "..", no folder
// separator, drive colon, wildcard, quote, angle bracket, bar or control
// character, no trailing dot or space (which Windows drops, so that two names
// would become one), and no device name (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, also with an extension).
bool IsPlainFileName(std::string_view name);

}  // namespace zx::storage
