/*
 * Copies text into memory that the caller frees, with a terminating zero added.
 */
#include "platform/compound/task_memory.h"

#include <cstdlib>
#include <cstring>

namespace zx::compound {

LPOLESTR TaskString(const std::u16string& text) {
  // One extra unit holds the terminator: three characters need four units, and empty text needs
  // one.
  const std::size_t bytes = (text.size() + 1) * sizeof(OLECHAR);
#if defined(_WIN32)
  void* memory = CoTaskMemAlloc(bytes);
#else
  // The POSIX build's CoTaskMemFree is free().
  void* memory = std::malloc(bytes);
#endif
  if (!memory) return nullptr;
  LPOLESTR out = static_cast<LPOLESTR>(memory);
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<OLECHAR>(text[i]);
  out[text.size()] = 0;
  return out;
}

}  // namespace zx::compound
