#include "platform/console.h"

#include <unistd.h>

namespace zx::platform {

// POSIX streams never translate line ends.
void UseBinaryStandardStreams() {}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace zx::platform
