// The engine's call journal: one line per call received, appended to the
// file that host::JournalPath names, so that a client's calls (their order
// and arguments) can be seen from outside the process's objects.
#pragma once

#include <string>

namespace zx::engine {

void Journal(const std::string& line);

}  // namespace zx::engine
