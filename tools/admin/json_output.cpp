#include "tools/admin/json_output.h"

#include <string>

#include "platform/console.h"

namespace zx::tool {

Json JsonText(std::string_view systemText) { return Json(platform::ToUtf8(systemText)); }

void WriteJson(std::ostream& out, const Json& value) {
  out << value.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace zx::tool
