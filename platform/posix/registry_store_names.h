// Names and key paths as the registry store sees them: the folded form that
// finds and orders a name, its length as the platform counts it, and the
// splitting of a subkey argument into key names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"

namespace zx::platform::registry_store {

// Longest key name, longest subkey argument of the ANSI calls, longest value
// name that can be written and longest that can be asked for, in UTF-16 units.
constexpr std::size_t kMaxKeyNameUnits = 256;
constexpr std::size_t kMaxSubkeyArgumentUnits = 260;
constexpr std::size_t kMaxValueNameUnits = 16383;
constexpr std::size_t kMaxQueriedNameUnits = 32766;

// The UTF-16 units of a name in the system code page (UTF-8). A byte that is
// not part of a valid sequence becomes one unit of its own (U+DC00 plus the
// byte), so that distinct names never decode alike.
std::u16string DecodeName(std::string_view name);

// The key under which a name is matched and ordered: every UTF-16 unit
// folded toward lower case, written big-endian, so that comparing the bytes
// compares the folded units.
std::string FoldName(std::string_view name);

std::size_t NameUnits(std::string_view name);

// Splits a subkey argument (null or "" for the key itself) into its key
// names, ignoring empty parts. Answers ERROR_MORE_DATA for an argument of more
// than 260 units, ERROR_BAD_PATHNAME for a leading backslash and
// ERROR_INVALID_PARAMETER for a name of more than 256 units.
LONG SplitKeyPath(const char* subKey, std::vector<std::string>* parts);

}  // namespace zx::platform::registry_store
