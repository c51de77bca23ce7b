// An independent check of a compound file's bytes against the format's
// rules, for files our engine writes: header fields, DIFAT ended with
// ENDOFCHAIN, every sector owned once and no used sector left unowned,
// FREESECT past the end, and each storage's tree a red-black tree (black
// root) in the directory's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zx::test::compound {

struct FormatReport {
  std::vector<std::string> problems;
  int version = 0;
  std::uint32_t fatSectors = 0;
  std::uint32_t difatSectors = 0;
  std::uint32_t entries = 0;
  std::uint32_t maxTreeDepth = 0;
  // Sectors past what the FAT covers: what a writer killed while a stream
  // grew leaves behind; readers ignore them, a later writer trims them.
  std::uint32_t uncovered = 0;
  bool ok() const { return problems.empty(); }
  std::string Text() const;
};

FormatReport CheckFormat(const std::vector<std::uint8_t>& file);

}  // namespace zx::test::compound
