// The Windows build's registry: the platform's wide calls, with the
// component's UTF-8 names and strings turned into UTF-16 on the way in and
// back on the way out. Lengths and sizes are those of the UTF-8 text, as on
// the Linux store, and the answers for small buffers are the ANSI calls'
// (the name and data untouched, ERROR_MORE_DATA), so callers meet the same
// rules on both builds while any name the registry holds passes unchanged.
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/com_boundary.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace zx::platform {
namespace {

// The ANSI calls refuse a subkey argument longer than this (they convert it
// into a buffer of MAX_PATH characters); the wide ones would take it. The
// limit stays, so that what a caller meets does not depend on the build.
constexpr std::size_t kMaxSubkeyArgumentUnits = 260;
// A key name has at most 256 characters, a value name at most 16,383.
constexpr DWORD kKeyNameUnits = 257;
constexpr DWORD kValueNameUnits = 16384;
// The ANSI calls refuse to look up a value name longer than this with
// ERROR_INVALID_PARAMETER; the wide ones answer that it is missing.
constexpr std::size_t kMaxQueriedNameUnits = 32766;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A name or path for the wide calls; false when the text is no UTF-8.
bool WideName(const char* name, std::u16string* wide) { return ToUtf16Exact(name ? name : "", wide); }

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
const wchar_t* OrNull(const char* name, const std::u16string& wide) { return name ? W(wide) : nullptr; }

// The stored UTF-16 bytes of a string value as UTF-8 bytes, terminators
// and all; an odd last byte is kept as it is.
std::string NarrowData(const std::vector<BYTE>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  std::string narrow = FromUtf16(units);
  if (bytes.size() % 2) narrow.push_back(static_cast<char>(bytes.back()));
  return narrow;
}

// The value's bytes as the caller sees them: string values in UTF-8.
LONG CopyOut(DWORD storedType, const std::vector<BYTE>& raw, DWORD* type, BYTE* data, DWORD* size) {
  const std::string converted = IsStringType(storedType) ? NarrowData(raw) : std::string(raw.begin(), raw.end());
  const auto stored = static_cast<DWORD>(converted.size());
  if (type) *type = storedType;
  if (data) {
    if (*size < stored) {
      *size = stored;
      return ERROR_MORE_DATA;
    }
    if (stored > 0) {
      std::memcpy(data, converted.data(), stored);
      // A string stored without its terminator gets one where there is room.
      if (IsStringType(storedType) && stored < *size && converted.back() != '\0') data[stored] = 0;
    }
  }
  if (size) *size = stored;
  return ERROR_SUCCESS;
}

// The whole of a value: its type and bytes as stored. Most values fit the
// first buffer, and one call reads them.
LONG ReadRaw(HKEY key, const std::u16string& name, DWORD* type, std::vector<BYTE>* raw) {
  raw->resize(512);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD got = static_cast<DWORD>(raw->size());
    const LONG status = RegQueryValueExW(key, W(name), nullptr, type, raw->data(), &got);
    if (status == ERROR_SUCCESS) {
      raw->resize(got);
      return status;
    }
    if (status != ERROR_MORE_DATA) return status;
    // Too small, or the value grew meanwhile: once more, at its size.
    raw->resize(got > raw->size() ? got : raw->size() * 2);
  }
  return ERROR_MORE_DATA;
}

// HKEY_LOCAL_MACHINE in one view whatever the bitness of the process. On
// 64-bit Windows, HKEY_LOCAL_MACHINE\Software has a 32-bit view
// (Software\Wow6432Node, seen from 64-bit programs) and a 64-bit one; a
// process reaches its own unless the access mask names the other. The
// catalogue's keys live in the 32-bit view, where the system's 32-bit
// programs keep them, so that the 32-bit and the 64-bit component list the
// same bases. Every open, create and delete of a key below
// HKEY_LOCAL_MACHINE, or below a key opened there, names the view; keys
// below HKEY_CLASSES_ROOT (each bitness's own registration) and
// HKEY_CURRENT_USER\Software (one for both) are reached as the process's own.
class Win32Registry final : public Registry {
 public:
  explicit Win32Registry(REGSAM view) : view_(view) {}

  LONG OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) override {
    return Guarded([&]() -> LONG {
      std::u16string wide;
      if (const LONG status = SubkeyArgument(subKey, &wide); status != ERROR_SUCCESS) {
        if (result) *result = nullptr;
        return status;
      }
      const bool viewed = InView(root);
      const LONG status = RegOpenKeyExW(root, OrNull(subKey, wide), options, viewed ? sam | view_ : sam, result);
      if (status == ERROR_SUCCESS && viewed) return Remember(result);
      return status;
    });
  }
  LONG CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM sam,
                 const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) override {
    return Guarded([&]() -> LONG {
      std::u16string wide;
      std::u16string wideClass;
      if (const LONG status = SubkeyArgument(subKey, &wide); status != ERROR_SUCCESS) return status;
      if (!WideName(keyClass, &wideClass)) return ERROR_NO_UNICODE_TRANSLATION;
      const bool viewed = InView(root);
      const LONG status = RegCreateKeyExW(root, OrNull(subKey, wide), reserved,
                                          keyClass ? const_cast<wchar_t*>(W(wideClass)) : nullptr, options,
                                          viewed ? sam | view_ : sam, const_cast<SECURITY_ATTRIBUTES*>(security),
                                          result, disposition);
      if (status == ERROR_SUCCESS && viewed) return Remember(result);
      return status;
    });
  }
  LONG CloseKey(HKEY key) override {
    // Closed whatever the list of the view's keys does.
    Guarded([&]() -> LONG {
      Forget(key);
      return ERROR_SUCCESS;
    });
    return RegCloseKey(key);
  }

  LONG QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) override {
    return Guarded([&]() -> LONG {
      if (data && !size) return ERROR_INVALID_PARAMETER;
      std::u16string wide;
      if (!WideName(name, &wide)) return ERROR_NO_UNICODE_TRANSLATION;
      if (wide.size() > kMaxQueriedNameUnits) return ERROR_INVALID_PARAMETER;
      if (reserved) return ERROR_INVALID_PARAMETER;
      DWORD storedType = REG_NONE;
      std::vector<BYTE> raw;
      const LONG status = ReadRaw(key, wide, &storedType, &raw);
      if (status == ERROR_FILE_NOT_FOUND) {
        // As the platform answers for a missing value: no type, and no size
        // when only the size was asked for.
        if (type) *type = REG_NONE;
        if (size && !data) *size = 0;
      }
      if (status != ERROR_SUCCESS) return status;
      return CopyOut(storedType, raw, type, data, size);
    });
  }

  LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override {
    return Guarded([&]() -> LONG {
      std::u16string wide;
      if (!WideName(name, &wide)) return ERROR_NO_UNICODE_TRANSLATION;
      if (!IsStringType(type) || !data) return RegSetValueExW(key, OrNull(name, wide), reserved, type, data, size);
      // The bytes are taken as sized, terminators and all: nothing beyond them
      // is read. (The platform adds a terminator the caller did not count when
      // one follows the data in memory; a unit that is none follows here.)
      std::u16string text;
      if (!ToUtf16Exact(std::string_view(reinterpret_cast<const char*>(data), size), &text))
        return ERROR_NO_UNICODE_TRANSLATION;
      const auto bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
      text.push_back(u'X');
      return RegSetValueExW(key, OrNull(name, wide), reserved, type, reinterpret_cast<const BYTE*>(text.data()), bytes);
    });
  }

  LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) override {
    return Guarded([&]() -> LONG {
      if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
      wchar_t found[kKeyNameUnits + 1];
      DWORD units = kKeyNameUnits + 1;
      const LONG status = RegEnumKeyExW(key, index, found, &units, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) return status;
      const std::string narrow = FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(found), units));
      // No room for the name and its terminator: nothing is written.
      if (narrow.size() >= *nameLength) return ERROR_MORE_DATA;
      std::memcpy(name, narrow.c_str(), narrow.size() + 1);
      *nameLength = static_cast<DWORD>(narrow.size());
      return ERROR_SUCCESS;
    });
  }

  LONG EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type, BYTE* data,
                 DWORD* size) override {
    return Guarded([&]() -> LONG {
      if (reserved || !name || !nameLength || (data && !size)) return ERROR_INVALID_PARAMETER;
      std::vector<wchar_t> found(kValueNameUnits + 1);
      DWORD units = kValueNameUnits + 1;
      DWORD storedType = REG_NONE;
      const LONG status =
          RegEnumValueW(key, index, found.data(), &units, nullptr, &storedType, nullptr, nullptr);
      if (status != ERROR_SUCCESS) return status;
      const std::u16string wide(reinterpret_cast<const char16_t*>(found.data()), units);
      std::vector<BYTE> raw;
      const LONG read = ReadRaw(key, wide, &storedType, &raw);
      if (read != ERROR_SUCCESS) return read;
      const std::string narrowName = FromUtf16(wide);
      DWORD needed = 0;
      CopyOut(storedType, raw, nullptr, nullptr, &needed);
      if (narrowName.size() >= *nameLength || (data && needed > *size)) {
        if (type) *type = storedType;
        if (size) *size = needed;
        return ERROR_MORE_DATA;
      }
      const LONG copied = CopyOut(storedType, raw, type, data, size);
      if (copied != ERROR_SUCCESS) return copied;
      std::memcpy(name, narrowName.c_str(), narrowName.size() + 1);
      *nameLength = static_cast<DWORD>(narrowName.size());
      return ERROR_SUCCESS;
    });
  }

  LONG DeleteKey(HKEY key, const char* subKey) override {
    return Guarded([&]() -> LONG {
      if (!subKey) return ERROR_INVALID_PARAMETER;
      std::u16string wide;
      if (const LONG status = SubkeyArgument(subKey, &wide); status != ERROR_SUCCESS) return status;
      // RegDeleteKey reaches only the process's own view; RegDeleteKeyEx
      // takes the view's flag.
      return InView(key) ? RegDeleteKeyExW(key, W(wide), view_, 0) : RegDeleteKeyW(key, W(wide));
    });
  }
  LONG DeleteValue(HKEY key, const char* name) override {
    return Guarded([&]() -> LONG {
      std::u16string wide;
      if (!WideName(name, &wide)) return ERROR_NO_UNICODE_TRANSLATION;
      if (wide.size() > kMaxQueriedNameUnits) return ERROR_INVALID_PARAMETER;
      return RegDeleteValueW(key, OrNull(name, wide));
    });
  }

  // Also through the calls above, each of which answers for itself.
  LONG DeleteTree(HKEY key, const char* subKey) override {
    return Guarded([&] { return Registry::DeleteTree(key, subKey); });
  }

 private:
  // Runs one call: nothing thrown leaves it (the boundary's mapping, as
  // Win32 errors), as nothing leaves the platform's own calls.
  template <class Call>
  static LONG Guarded(Call call) noexcept {
    try {
      return call();
    } catch (...) {
      return Win32StatusOfCurrentException(ERROR_REGISTRY_IO_FAILED);
    }
  }

  static LONG SubkeyArgument(const char* subKey, std::u16string* wide) {
    if (!WideName(subKey, wide)) return ERROR_NO_UNICODE_TRANSLATION;
    if (wide->size() > kMaxSubkeyArgumentUnits) return ERROR_MORE_DATA;
    return ERROR_SUCCESS;
  }

  bool InView(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return true;
    std::lock_guard<std::mutex> hold(lock_);
    return viewed_.count(key) != 0;
  }
  // Keeps a key opened in the view; one it cannot keep is closed again,
  // never handed out.
  LONG Remember(HKEY* key) {
    const LONG kept = Guarded([&]() -> LONG {
      std::lock_guard<std::mutex> hold(lock_);
      viewed_.insert(*key);
      return ERROR_SUCCESS;
    });
    if (kept != ERROR_SUCCESS) {
      RegCloseKey(*key);
      *key = nullptr;
    }
    return kept;
  }
  void Forget(HKEY key) {
    std::lock_guard<std::mutex> hold(lock_);
    viewed_.erase(key);
  }

  const REGSAM view_;
  std::mutex lock_;
  // The open keys below HKEY_LOCAL_MACHINE, whose subkeys are in the view.
  std::unordered_set<HKEY> viewed_;
};

}  // namespace

Registry& SystemRegistry(RegistryView view) {
  // Never destroyed: objects torn down at exit may still close their keys.
  static Win32Registry* view32 = new Win32Registry(KEY_WOW64_32KEY);
  static Win32Registry* view64 = new Win32Registry(KEY_WOW64_64KEY);
  return view == RegistryView::k64Bit ? *view64 : *view32;
}

Registry& SystemRegistry() { return SystemRegistry(RegistryView::kCatalogue); }

// No file is named for a key on this build, so the answer is empty for every key.
std::string RegistryFileOf(HKEY) { return std::string(); }

}  // namespace zx::platform
