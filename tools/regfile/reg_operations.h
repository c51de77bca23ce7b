// A registry file read into the changes it asks for, in file order, with the
// line each comes from. Names and string data are UTF-8, ready for the
// registry layer.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::regfile {

enum class RegOperationKind {
  kCreateKey,    // [KEY]: create it; the values that follow go into it
  kDeleteKey,    // [-KEY]: delete it with its whole subtree
  kSetValue,     // "name"=data
  kDeleteValue,  // "name"=-
};

struct RegOperation {
  RegOperationKind kind = RegOperationKind::kCreateKey;
  int line = 0;
  // The key of the operation; for values, the key of the last kCreateKey.
  HKEY root = nullptr;
  std::vector<std::string> path;  // key names below the root, none empty
  std::string valueName;          // empty for the default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// The key's path as the editor prints it: root name, then the key names.
std::string KeyDisplayName(const RegOperation& operation);

}  // namespace zx::regfile
