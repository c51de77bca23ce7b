/*
 * Appends lines to the journal, opening and closing the file for each one; without a path nothing
 * is written.
 */
#include "engine/journal.h"

#include <fstream>

#include "engine/host.h"

namespace zx::engine {

void Journal(const std::string& line) {
  const std::string path = host::JournalPath();
  if (path.empty()) return;
  std::ofstream file(path, std::ios::app | std::ios::binary);
  file << line << "\n";
}

}  // namespace zx::engine
