#include "component/registration.h"

#include <string>
#include <vector>

#include "catalogue/registry_key.h"
#include "component/class_table.h"
#include "objects/interface_tables.h"
#include "platform/activation.h"
#include "platform/type_library_registration.h"

namespace zx::component {
namespace {

using catalogue::RegistryKey;

// Called only once something has failed, so ERROR_SUCCESS becomes E_FAIL: HRESULT_FROM_WIN32(0) is
// S_OK and would report the failure as success. Error 5, for example, becomes 0x80070005.
HRESULT StatusOf(LONG error) { return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error); }

// HKEY_CLASSES_ROOT\path with its default value (none when text is null)
// and, when given, one more named value.
HRESULT WriteKey(platform::Registry& registry, const std::string& path, const char* text,
                 const char* valueName = nullptr, const char* value = nullptr) {
  RegistryKey key(registry);
  if (!key.Create(HKEY_CLASSES_ROOT, path, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr))
    return StatusOf(key.LastError());
  // A null text skips this write, so the key exists without a default value, as for Programmable.
  if (text && !key.WriteString(nullptr, text)) return StatusOf(key.LastError());
  if (valueName && !key.WriteString(valueName, value)) return StatusOf(key.LastError());
  return S_OK;
}

// Removes HKEY_CLASSES_ROOT\path with everything below it; a key that is not
// there is no failure.
HRESULT DeleteTree(platform::Registry& registry, const std::string& path) {
  RegistryKey key(registry);
  if (!key.Open(HKEY_CLASSES_ROOT, path, KEY_ALL_ACCESS)) {
    const LONG error = key.LastError();
    // A missing key counts as removed, so registering on a clean registry and unregistering twice
    // both succeed here.
    return error == ERROR_FILE_NOT_FOUND ? S_OK : StatusOf(error);
  }
  if (key.DeleteKey(true)) return S_OK;
  const LONG error = key.LastError();
  // The key may also vanish between Open and DeleteKey, which is no failure either.
  return error == ERROR_FILE_NOT_FOUND ? S_OK : StatusOf(error);
}

HRESULT RegisterClassEntries(platform::Registry& registry, const ClassEntry& entry, const std::string& modulePath) {
  const std::string clsid = platform::GuidText(*entry.clsid);
  const std::string progId = entry.progId;
  const std::string independent = entry.independentProgId;
  const std::string classKey = platform::ClassKeyPath(*entry.clsid);
  const std::string libid = platform::GuidText(*TypeLibrary().libid);
  HRESULT status = S_OK;
  // Keeps the first failure in status and answers whether to go on. The && chain then evaluates no
  // further argument, so no later key is touched after a failure.
  auto step = [&](HRESULT result) {
    if (SUCCEEDED(status)) status = result;
    return SUCCEEDED(status);
  };
  // The order matters for the class key: DeleteTree must come before the writes below it, or it
  // would remove them again. It also clears subkeys left by an earlier registration. The two
  // ProgID trees are only written over, not deleted first.
  step(WriteKey(registry, progId, entry.description)) && step(WriteKey(registry, progId + "\\CLSID", clsid.c_str())) &&
      step(WriteKey(registry, independent, entry.description)) &&
      step(WriteKey(registry, independent + "\\CLSID", clsid.c_str())) &&
      step(WriteKey(registry, independent + "\\CurVer", progId.c_str())) &&
      // The class key is written afresh, whatever was there before.
      step(DeleteTree(registry, classKey)) && step(WriteKey(registry, classKey, entry.description)) &&
      step(WriteKey(registry, classKey + "\\ProgID", progId.c_str())) &&
      step(WriteKey(registry, classKey + "\\VersionIndependentProgID", independent.c_str())) &&
      step(WriteKey(registry, classKey + "\\Programmable", nullptr)) &&
      step(WriteKey(registry, classKey + "\\InprocServer32", modulePath.c_str(), "ThreadingModel", "Apartment")) &&
      step(WriteKey(registry, classKey + "\\TypeLib", libid.c_str()));
  return status;
}

bool SamePath(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

// The class key goes; the ProgIDs' keys, which the 32-bit and the 64-bit
// build share on 64-bit Windows, stay while the other bitness's build still
// serves the class, and also when that cannot be read (the read's failure
// is answered).
HRESULT UnregisterClassEntries(platform::Registry& registry, const ClassEntry& entry, const std::string& modulePath) {
  std::string other;
  const HRESULT read = platform::ServerOfOtherBitness(*entry.clsid, &other);
  const bool shared = FAILED(read) || (!other.empty() && !SamePath(other, modulePath));
  std::vector<std::string> paths;
  if (!shared) paths = {entry.progId, entry.independentProgId};
  paths.push_back(platform::ClassKeyPath(*entry.clsid));
  HRESULT first = read;
  for (const std::string& path : paths) {
    const HRESULT status = DeleteTree(registry, path);
    if (FAILED(status) && SUCCEEDED(first)) first = status;
  }
  return first;
}

}  // namespace

HRESULT RegisterServer(platform::Registry& registry, const std::string& modulePath) {
  for (const ClassEntry& entry : ClassTable()) {
    const HRESULT status = RegisterClassEntries(registry, entry, modulePath);
    if (FAILED(status)) return status;
  }
  // Reached only when every class was written.
  return platform::RegisterTypeLibrary(registry, modulePath, TypeLibrary(), AllDispatchTables());
}

HRESULT UnregisterServer(platform::Registry& registry, const std::string& modulePath) {
  HRESULT first = S_OK;
  for (const ClassEntry& entry : ClassTable()) {
    const HRESULT status = UnregisterClassEntries(registry, entry, modulePath);
    if (FAILED(status) && SUCCEEDED(first)) first = status;
  }
  const HRESULT library = platform::UnregisterTypeLibrary(registry, modulePath, TypeLibrary(), AllDispatchTables());
  return FAILED(first) ? first : library;
}

}  // namespace zx::component
