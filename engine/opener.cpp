/*
 * Reads a dictionary file whole and hands its text to a new Dictionary. Only the magic line is
 * checked here.
 */
#include "engine/opener.h"

#include <fstream>
#include <sstream>

#include "engine/dictionary.h"
#include "engine/gendict_format.h"
#include "engine/host.h"
#include "engine/journal.h"

namespace zx::engine {

ULONG Opener::Release() {
  const ULONG left = ComObject::Release();
  // The object may be gone by now, so nothing here may touch a member.
  if (left == 0) Journal("release opener");
  return left;
}

HRESULT Opener::Open(const char* path, IUnknown** object) {
  Journal(std::string("open ") + (path ? path : "<null>"));
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!path) return E_POINTER;
  std::ifstream file(host::NativePath(path), std::ios::binary);
  // Any failure to open is reported as file not found.
  if (!file) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::ostringstream text;
  text << file.rdbuf();
  if (!HasMagic(text.str())) return kNotGenDict;
  ComPtr<Dictionary> dictionary = Dictionary::Make(text.str());
  if (!dictionary) return E_OUTOFMEMORY;
  *object = dictionary->Unknown();
  // Passes the ComPtr's reference to the caller; without this the dictionary would be released on
  // return.
  dictionary.Detach();
  return S_OK;
}

}  // namespace zx::engine
