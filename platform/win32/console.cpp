/*
 * Switches standard output and error to binary mode, so that "\n" goes out without an added
 * carriage return, and tells whether output goes to a terminal.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "platform/console.h"

namespace zx::platform {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace zx::platform
