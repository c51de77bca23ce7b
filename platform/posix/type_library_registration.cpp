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

// Error 5, for example, becomes 0x80070005.
HRESULT StatusOf(LONG error) { return HRESULT_FROM_WIN32(error); }

// The size counts the terminating zero, as REG_SZ data does: "1.0" is passed as 4 bytes. A null
// name addresses the key's default value.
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

// Any key name the registry holds, in the code page's bytes, and a terminator.
constexpr DWORD kKeyNameBuffer = 1024;

bool Absent(LONG status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

// The subkeys of HKEY_CLASSES_ROOT\path into names, and whether the key is
// there: none when it is not; any other failure to open or to enumerate it
// is answered.
LONG SubkeysOf(Registry& registry, const std::string& path, std::vector<std::string>& names, bool& there) {
  names.clear();
  KeyHandle key(registry);
  const LONG status = registry.OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put());
  there = status == ERROR_SUCCESS;
  if (Absent(status)) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  for (DWORD index = 0;; ++index) {
    char name[kKeyNameBuffer];
    DWORD length = sizeof name;
    const LONG listed = registry.EnumKey(key.Get(), index, name, &length);
    if (listed == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (listed != ERROR_SUCCESS) return listed;
    names.emplace_back(name, length);
  }
}

// Whether the default value of HKEY_CLASSES_ROOT\path is the text: false
// when the key or the value is not there or holds anything else; a read
// that fails is answered.
LONG DefaultIs(Registry& registry, const std::string& path, const std::string& text, bool& same) {
  same = false;
  KeyHandle key(registry);
  LONG status = registry.OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put());
  if (Absent(status)) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  char data[256] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  status = registry.QueryValue(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  // A longer value is not the text.
  if (Absent(status) || status == ERROR_MORE_DATA) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  same = type == REG_SZ && std::string(data) == text;
  return ERROR_SUCCESS;
}

// Removes HKEY_CLASSES_ROOT\path with everything below it; a key that is not
// there is no failure.
LONG DeleteTree(Registry& registry, const std::string& path) {
  const LONG status = registry.DeleteTree(HKEY_CLASSES_ROOT, path.c_str());
  return Absent(status) ? ERROR_SUCCESS : status;
}

// Removes the key HKEY_CLASSES_ROOT\path, which has no subkeys; a key that is
// not there is no failure.
LONG DeleteKey(Registry& registry, const std::string& path) {
  const LONG status = registry.DeleteKey(HKEY_CLASSES_ROOT, path.c_str());
  return Absent(status) ? ERROR_SUCCESS : status;
}

// The version in the key path is hexadecimal, unlike the decimal one of VersionText: major 1,
// minor 10 gives "1.a" here and "1.10" there. The two must not be interchanged.
std::string VersionKey(const DispatchLibrary& library) {
  char text[96];
  std::snprintf(text, sizeof text, "TypeLib\\%s\\%x.%x", GuidText(*library.libid).c_str(),
                static_cast<unsigned>(library.major), static_cast<unsigned>(library.minor));
  return text;
}

// Lower-case hexadecimal without prefix or leading zeros: locale 1033 is 0x409 and gives "409".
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

// Writes the library's own keys first and the interfaces after them, each step only if the one
// before succeeded. Keys written before a failure stay, and the first error is returned as an
// HRESULT.
HRESULT RegisterTypeLibrary(Registry& registry, const std::string& modulePath, const DispatchLibrary& library,
                            std::span<const DispatchInterface* const> interfaces) {
  const std::string version = VersionKey(library);
  // "C:\app\lib.dll" gives the folder "C:\app". A path without a backslash gives an empty HELPDIR
  // value.
  const std::size_t slash = modulePath.find_last_of('\\');
  const std::string folder = slash == std::string::npos ? std::string() : modulePath.substr(0, slash);
  const std::string libid = GuidText(*library.libid);
  LONG status = WriteKey(registry, version, library.help);
  // The locale key between version and win64 is not written on its own; it comes into being as the
  // parent of this path.
  if (status == ERROR_SUCCESS)
    status = WriteKey(registry, version + "\\" + LocaleName(library.lcid) + "\\win64", modulePath);
  if (status == ERROR_SUCCESS) status = WriteKey(registry, version + "\\FLAGS", std::to_string(library.flags));
  if (status == ERROR_SUCCESS) status = WriteKey(registry, version + "\\HELPDIR", folder);
  for (const DispatchInterface* table : interfaces) {
    // Also leaves at once when one of the library's keys failed, so no interface is made to point
    // at a library that is only partly registered.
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

namespace {

// Each step reads what is there again, so that a removal cut short by a
// failure is finished by the next one: the interface entries go first, then
// the module's entry, then the keys left empty.
LONG UnregisterEntries(Registry& registry, const DispatchLibrary& library,
                       std::span<const DispatchInterface* const> interfaces) {
  const std::string libid = GuidText(*library.libid);
  const std::string version = VersionKey(library);
  const std::string locale = version + "\\" + LocaleName(library.lcid);
  std::vector<std::string> names;
  bool there = false;
  LONG status = SubkeysOf(registry, locale, names, there);
  if (status != ERROR_SUCCESS) return status;
  // Nothing of the interfaces or the module is ours to remove when the
  // library is not registered for this locale.
  if (there) {
    for (const DispatchInterface* table : interfaces) {
      if (!table->dual) continue;
      const std::string key = "Interface\\" + GuidText(*table->iid);
      // An interface entry another library has taken over stays.
      bool ours = false;
      status = DefaultIs(registry, key + "\\TypeLib", libid, ours);
      if (status == ERROR_SUCCESS && ours) status = DeleteTree(registry, key);
      if (status != ERROR_SUCCESS) return status;
    }
    status = DeleteKey(registry, locale + "\\win64");
    if (status == ERROR_SUCCESS) status = SubkeysOf(registry, locale, names, there);
    if (status == ERROR_SUCCESS && there && names.empty()) status = DeleteKey(registry, locale);
    if (status != ERROR_SUCCESS) return status;
  }
  status = SubkeysOf(registry, version, names, there);
  if (status != ERROR_SUCCESS) return status;
  bool otherLocales = false;
  for (const std::string& name : names)
    if (name != "FLAGS" && name != "HELPDIR") otherLocales = true;
  if (there && !otherLocales) status = DeleteTree(registry, version);
  if (status == ERROR_SUCCESS) status = SubkeysOf(registry, "TypeLib\\" + libid, names, there);
  if (status == ERROR_SUCCESS && there && names.empty()) status = DeleteKey(registry, "TypeLib\\" + libid);
  return status;
}

}  // namespace

// Loading the library from the module cannot fail here: it is described by
// the module's own tables. What fails is the registry's reading or deleting,
// answered as its status: only a key or value that is not there is nothing to
// do.
HRESULT UnregisterTypeLibrary(Registry& registry, const std::string&, const DispatchLibrary& library,
                              std::span<const DispatchInterface* const> interfaces) {
  const LONG status = UnregisterEntries(registry, library, interfaces);
  return status == ERROR_SUCCESS ? S_OK : StatusOf(status);
}

}  // namespace zx::platform
