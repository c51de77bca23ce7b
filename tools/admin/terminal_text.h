// Text from the registry and from people, as the tool prints it. On a
// terminal a control character in a name would act instead of showing (move
// the cursor, change colours, set the window's title), so there each one is
// printed as an escape: \xHH below 0x80 and \u0080-\u009F above. Output to a
// file or a pipe keeps every character as it is.
#pragma once

#include <string>
#include <string_view>

namespace zx::tool {

// Text in the system code page, as UTF-8 for standard output.
std::string Shown(std::string_view systemText);

// The UTF-8 text with its control characters escaped.
std::string EscapeControls(std::string_view utf8);

}  // namespace zx::tool
