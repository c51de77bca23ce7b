// The wildcard patterns of a folder listing, matched as Windows matches them
// against long names: without regard to case, "*" any run of characters,
// "?" exactly one, "*.*" the same as "*", and a "." that ends the pattern or
// is followed by nothing but "*" and "." matching a dot or the end of the
// name (so "flex.*" finds "flex" as well as "flex.er").
#pragma once

#include <string>

namespace zx::platform {

bool MatchesNamePattern(const std::string& pattern, const std::string& name);

}  // namespace zx::platform
