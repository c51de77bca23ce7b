#include "platform/console.h"

namespace zx::platform {

// POSIX streams never translate line ends.
void UseBinaryStandardStreams() {}

}  // namespace zx::platform
