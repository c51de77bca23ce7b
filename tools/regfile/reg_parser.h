// The registry editor's text format, read in full before anything is
// applied, so that a malformed file is refused as a whole.
//
// Grammar (what the platform's editor accepts, with silently skipped lines
// turned into errors):
//   line 1      "Windows Registry Editor Version 5.00" or "REGEDIT4"
//   [KEY]       create KEY; KEY is a root name and key names joined by "\"
//   [-KEY]      delete KEY with its subtree
//   "name"=...  a value of the last created key; @ names the default value
//     "text"          REG_SZ, with \\ \" \n \r escapes
//     dword:1a2b      REG_DWORD, 1 to 8 hex digits
//     hex:01,02       REG_BINARY; hex(N): type N (hex); a line ending in ","
//                     and "\" continues on the next line
//     -               delete the value
//   ; or #      a comment line; "; ..." may also end a key or value line
// Blank lines are skipped; lines may end in CRLF, LF or CR.
#pragma once

#include <vector>

#include "tools/regfile/reg_error.h"
#include "tools/regfile/reg_operations.h"
#include "tools/regfile/reg_text.h"

namespace zx::regfile {

// The operations of the file, or false with the first error and its line.
bool ParseRegText(const DecodedText& file, std::vector<RegOperation>* operations, RegError* error);

}  // namespace zx::regfile
