// The Linux build's structured-storage functions: Windows paths mapped to
// the file system, the work done by our compound-file engine.
#include <cstdlib>
#include <string>

#include "platform/com.h"
#include "platform/compound/compound.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace {

// Copies unit by unit up to the terminating zero. The pointer must not be null; both callers check
// that first. The cast keeps the code independent of whether OLECHAR and char16_t are the same
// type.
std::u16string PathText(const OLECHAR* path) {
  std::u16string text;
  for (std::size_t i = 0; path[i]; ++i) text.push_back(static_cast<char16_t>(path[i]));
  return text;
}

}  // namespace

// malloc(0) may return null, which a caller would take for lack of memory, so an empty request
// asks for one byte.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(void* memory) { std::free(memory); }

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
  // The out pointer is checked and cleared before the other arguments, so a caller finds null
  // there after the refusals below.
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (!pwcsName || !pwcsName[0]) return STG_E_INVALIDNAME;
  const std::u16string path = PathText(pwcsName);
  const std::string native = zx::platform::NativePath(zx::platform::unicode::Utf16ToUtf8(path));
  return zx::compound::CreateDocfile(native, grfMode, ppstgOpen, path);
}

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB, DWORD,
                       IStorage** ppstgOpen) {
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  // Opening over a priority storage is refused. The test comes before the name check, so a call
  // that fails both gets STG_E_INVALIDFUNCTION.
  if (pstgPriority) return STG_E_INVALIDFUNCTION;
  if (!pwcsName || !pwcsName[0]) return STG_E_INVALIDNAME;
  const std::u16string path = PathText(pwcsName);
  const std::string native = zx::platform::NativePath(zx::platform::unicode::Utf16ToUtf8(path));
  return zx::compound::OpenStorage(native, grfMode, ppstgOpen, path);
}
