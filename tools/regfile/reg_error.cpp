/*
 * Puts the line number in front of a message when one exists.
 */
#include "tools/regfile/reg_error.h"

namespace zx::regfile {

std::string Describe(const RegError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}

}  // namespace zx::regfile
