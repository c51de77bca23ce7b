// libFuzzer target: reads whatever it is given as a registry file, as the
// tool's import does before it applies anything. A file is either refused
// with a line that lies in the file, or read into operations the registry
// calls can carry out as written: every key below a root, within the
// registry's depth, with names that are whole (no NUL the calls would end a
// name at, none empty, none too long).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "tools/regfile/reg_error.h"
#include "tools/regfile/reg_parser.h"
#include "tools/regfile/reg_text.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zx::regfile;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DecodedText text;
  RegError error;
  if (!DecodeRegFile(bytes, &text, &error)) {
    Check(!error.message.empty(), "a refused encoding says why");
    return 0;
  }
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.text.size(); ++i) {
    const char16_t c = text.text[i];
    if (c == u'\n' || (c == u'\r' && (i + 1 == text.text.size() || text.text[i + 1] != u'\n'))) ++lines;
  }
  std::vector<RegOperation> operations;
  if (!ParseRegText(text, &operations, &error)) {
    Check(!error.message.empty(), "a refused file says why");
    Check(error.line >= 1 && static_cast<std::size_t>(error.line) <= lines, "the refusal names a line of the file");
    return 0;
  }
  Check(error.message.empty(), "an accepted file has no error");
  int line = 0;
  for (const RegOperation& operation : operations) {
    Check(operation.root != nullptr, "every operation has a root");
    Check(operation.line >= line && static_cast<std::size_t>(operation.line) <= lines, "operations in file order");
    line = operation.line;
    Check(operation.path.size() <= zx::platform::kMaxKeyDepth, "keys within the registry's depth");
    if (operation.kind == RegOperationKind::kDeleteKey) Check(!operation.path.empty(), "no root is deleted");
    for (const std::string& name : operation.path) {
      Check(!name.empty(), "no empty key name");
      Check(name.find('\0') == std::string::npos, "no NUL in a key name");
      Check(name.size() <= 3 * 255, "key names within their limit");
    }
    Check(operation.valueName.find('\0') == std::string::npos, "no NUL in a value name");
  }
  return 0;
}
