// The JSON the tool prints (nlohmann/json): one value per command, on one
// line. Every text goes out as UTF-8, numbers as numbers, flags as booleans,
// and identifiers in the form the tool takes them back.
#pragma once

#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zx::tool {

using Json = nlohmann::ordered_json;

// Text in the system code page as a JSON string.
Json JsonText(std::string_view systemText);

// The value and a line end; bytes that are no UTF-8 (a name written into the
// registry by another program) go out as U+FFFD rather than as broken JSON.
void WriteJson(std::ostream& out, const Json& value);

}  // namespace zx::tool
