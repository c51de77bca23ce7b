// The type library's registry entries on Linux, written as the platform's
// RegisterTypeLib writes them for the same library:
//   TypeLib\{libid}\1.0               = help string
//   TypeLib\{libid}\1.0\409\win64     = the module's path
//   TypeLib\{libid}\1.0\FLAGS         = the library flags (decimal)
//   TypeLib\{libid}\1.0\HELPDIR       = the module's folder
//   Interface\{iid}                   = name, for each dual interface, with
//     ProxyStubClsid, ProxyStubClsid32 = the automation marshaler and
//     TypeLib = {libid}, "Version" = "1.0"
#include "platform/type_library_registration.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/activation.h"

namespace zx::platform {
namespace {

constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

HRESULT StatusOf(LONG error) { return HRESULT_FROM_WIN32(error); }

LONG SetText(Registry& registry, HKEY key, const char* name, const std::string& text) {
  return registry.SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
}

// HKEY_CLASSES_ROOT\path with its default value and, when given, one more.
LONG WriteKey(Registry& registry, const std::string& path, const std::string& text, const char* name = nullptr,
              const std::string& value = {}) {
  KeyHandle key(registry);
  LONG status =
      registry.CreateKey(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = SetText(registry, key.Get(), nullptr, text);
  if (status == ERROR_SUCCESS && name) status = SetText(registry, key.Get(), name, value);
  return status;
}

std::vector<std::string> Subkeys(Registry& registry, HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (registry.EnumKey(key, index, name, &length) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// Removes HKEY_CLASSES_ROOT\path and everything below it.
LONG DeleteTree(Registry& registry, const std::string& path) {
  std::vector<std::string> children;
  {
    KeyHandle key(registry);
    const LONG status = registry.OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, key.Put());
    if (status != ERROR_SUCCESS) return status;
    children = Subkeys(registry, key.Get());
  }
  for (const std::string& child : children) {
    const LONG status = DeleteTree(registry, path + "\\" + child);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
  }
  return registry.DeleteKey(HKEY_CLASSES_ROOT, path.c_str());
}

// The subkeys of HKEY_CLASSES_ROOT\path; empty when it is not there.
std::vector<std::string> SubkeysOf(Registry& registry, const std::string& path) {
  KeyHandle key(registry);
  if (registry.OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return {};
  return Subkeys(registry, key.Get());
}

std::string DefaultText(Registry& registry, const std::string& path) {
  KeyHandle key(registry);
  if (registry.OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return {};
  char data[256] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG status = registry.QueryValue(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : std::string();
}

std::string VersionKey(const DispatchLibrary& library) {
  char text[96];
  std::snprintf(text, sizeof text, "TypeLib\\%s\\%x.%x", GuidText(*library.libid).c_str(),
                static_cast<unsigned>(library.major), static_cast<unsigned>(library.minor));
  return text;
}

std::string LocaleName(LCID lcid) {
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(lcid));
  return text;
}

std::string VersionText(const DispatchLibrary& library) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u", static_cast<unsigned>(library.major),
                static_cast<unsigned>(library.minor));
  return text;
}

}  // namespace

HRESULT RegisterTypeLibrary(Registry& registry, const std::string& modulePath, const DispatchLibrary& library,
                            std::span<const DispatchInterface* const> interfaces) {
  const std::string version = VersionKey(library);
  const std::size_t slash = modulePath.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : modulePath.substr(0, slash);
  const std::string libid = GuidText(*library.libid);
  LONG status = WriteKey(registry, version, library.help);
  if (status == ERROR_SUCCESS)
    status = WriteKey(registry, version + "\\" + LocaleName(library.lcid) + "\\win64", modulePath);
  if (status == ERROR_SUCCESS) status = WriteKey(registry, version + "\\FLAGS", std::to_string(library.flags));
  if (status == ERROR_SUCCESS) status = WriteKey(registry, version + "\\HELPDIR", folder);
  for (const DispatchInterface* table : interfaces) {
    if (status != ERROR_SUCCESS) break;
    if (!table->dual) continue;
    const std::string key = "Interface\\" + GuidText(*table->iid);
    status = WriteKey(registry, key, table->name);
    if (status == ERROR_SUCCESS) status = WriteKey(registry, key + "\\ProxyStubClsid", kAutomationMarshaler);
    if (status == ERROR_SUCCESS) status = WriteKey(registry, key + "\\ProxyStubClsid32", kAutomationMarshaler);
    if (status == ERROR_SUCCESS)
      status = WriteKey(registry, key + "\\TypeLib", libid, "Version", VersionText(library));
  }
  return status == ERROR_SUCCESS ? S_OK : StatusOf(status);
}

HRESULT UnregisterTypeLibrary(Registry& registry, const std::string&, const DispatchLibrary& library,
                              std::span<const DispatchInterface* const> interfaces) {
  const std::string libid = GuidText(*library.libid);
  const std::string version = VersionKey(library);
  const std::string locale = version + "\\" + LocaleName(library.lcid);
  // Nothing to do for a library that is not registered.
  if (SubkeysOf(registry, locale).empty()) return S_OK;
  for (const DispatchInterface* table : interfaces) {
    if (!table->dual) continue;
    const std::string key = "Interface\\" + GuidText(*table->iid);
    // An interface entry another library has taken over stays.
    if (DefaultText(registry, key + "\\TypeLib") == libid) DeleteTree(registry, key);
  }
  registry.DeleteKey(HKEY_CLASSES_ROOT, (locale + "\\win64").c_str());
  if (SubkeysOf(registry, locale).empty()) registry.DeleteKey(HKEY_CLASSES_ROOT, locale.c_str());
  bool otherLocales = false;
  for (const std::string& name : SubkeysOf(registry, version))
    if (name != "FLAGS" && name != "HELPDIR") otherLocales = true;
  if (!otherLocales) DeleteTree(registry, version);
  if (SubkeysOf(registry, "TypeLib\\" + libid).empty())
    registry.DeleteKey(HKEY_CLASSES_ROOT, ("TypeLib\\" + libid).c_str());
  // Loading the library from the module cannot fail here: it is described
  // by the module's own tables.
  return S_OK;
}

}  // namespace zx::platform
