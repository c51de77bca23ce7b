#include "platform/status_text.h"

namespace zx::platform {

// Every status the Linux build answers has its words in the table.
std::string SystemStatusWords(HRESULT) { return std::string(); }

}  // namespace zx::platform
