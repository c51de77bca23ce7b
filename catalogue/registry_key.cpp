#include "catalogue/registry_key.h"

#include <memory>
#include <vector>

#include "platform/strings.h"

namespace zx::catalogue {
namespace {

// Names of up to 260 characters and their terminator.
constexpr DWORD kNameBuffer = 261;
// The longest value name the registry holds (16,383 UTF-16 units), in the
// code page's bytes, and its terminator.
constexpr DWORD kLongNameBuffer = 3 * 16383 + 1;

}  // namespace

// The first root given stays with the object, and DeleteKey resolves keyPath against it, so an
// object opened again has to stay below the same root. The path is remembered even when opening
// fails.
bool RegistryKey::Open(HKEY root, const std::string& path, REGSAM access) {
  Close();
  keyPath = path;
  if (!rootKey) rootKey = root;
  lastError = registry_.OpenKey(root, path.c_str(), 0, access, &handle);
  // A failed call must leave no handle behind, or Close() would later pass a stray value to
  // CloseKey.
  if (lastError != ERROR_SUCCESS) handle = nullptr;
  return lastError == ERROR_SUCCESS;
}

bool RegistryKey::Create(HKEY root, const std::string& path, char* keyClass, DWORD options, REGSAM access,
                         const SECURITY_ATTRIBUTES* security, DWORD* disposition) {
  Close();
  keyPath = path;
  if (!rootKey) rootKey = root;
  lastError = registry_.CreateKey(root, path.c_str(), 0, keyClass, options, access, security, &handle, disposition);
  if (lastError != ERROR_SUCCESS) handle = nullptr;
  return lastError == ERROR_SUCCESS;
}

// With nothing open, lastError is left alone and the answer reflects the previous call.
bool RegistryKey::Close() {
  keyPath.clear();
  if (handle) {
    lastError = registry_.CloseKey(handle);
    handle = nullptr;
  }
  return lastError == ERROR_SUCCESS;
}

bool RegistryKey::ValueExists(const char* name) {
  lastError = registry_.QueryValue(handle, name, nullptr, nullptr, nullptr, nullptr);
  return lastError == ERROR_SUCCESS;
}

DWORD RegistryKey::ValueType(const char* name) {
  DWORD type = 0;
  lastError = registry_.QueryValue(handle, name, nullptr, &type, nullptr, nullptr);
  return lastError == ERROR_SUCCESS ? type : 0;
}

// Answers 0 both for a failed query and for a value without data; lastError tells them apart.
DWORD RegistryKey::ValueSize(const char* name) {
  DWORD size = 0;
  lastError = registry_.QueryValue(handle, name, nullptr, nullptr, nullptr, &size);
  return lastError == ERROR_SUCCESS ? size : 0;
}

std::string RegistryKey::ReadString(const char* name, const char* defaultText) {
  const std::string fallback = defaultText ? defaultText : "";
  // One query for the common short value; a longer one is read again at the
  // size the first query answered.
  char small[256];
  std::vector<char> large;
  char* text = small;
  DWORD read = sizeof small;
  lastError = registry_.QueryValue(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &read);
  for (int attempt = 0; lastError == ERROR_MORE_DATA && attempt < 8; ++attempt) {
    large.assign(read, '\0');
    text = large.data();
    lastError = registry_.QueryValue(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &read);
  }
  if (lastError != ERROR_SUCCESS || read == 0) return fallback;
  // The text up to its first NUL; data stored without one ends at its size.
  std::size_t length = 0;
  while (length < read && text[length] != '\0') ++length;
  return std::string(text, length);
}

bool RegistryKey::WriteString(const char* name, const std::string& text) {
  // The size includes the terminator: "abc" is stored as 4 bytes.
  lastError = registry_.SetValue(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
  return lastError == ERROR_SUCCESS;
}

std::int32_t RegistryKey::ReadNumber(const char* name, std::int32_t defaultNumber) {
  BYTE bytes[4] = {0, 0, 0, 0};
  // A value of more than four bytes is no number (the query answers
  // ERROR_MORE_DATA); binary data of none neither.
  DWORD type = 0;
  DWORD size = sizeof bytes;
  lastError = registry_.QueryValue(handle, name, nullptr, &type, bytes, &size);
  if (lastError != ERROR_SUCCESS) return defaultNumber;
  if (type == REG_BINARY && size == 0) return defaultNumber;
  const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                              (static_cast<std::uint32_t>(bytes[2]) << 16) |
                              (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(value);
}

bool RegistryKey::WriteNumber(const char* name, std::int32_t number) {
  const std::uint32_t value = static_cast<std::uint32_t>(number);
  // Lowest byte first, as ReadNumber puts them together: 258 is written as 02 01 00 00.
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  lastError = registry_.SetValue(handle, name, 0, REG_DWORD, bytes, sizeof bytes);
  return lastError == ERROR_SUCCESS;
}

bool RegistryKey::NextSubkey(DWORD& index, std::string& name) {
  char buffer[kNameBuffer];
  DWORD length = kNameBuffer;
  lastError = registry_.EnumKey(handle, index, buffer, &length);
  if (lastError != ERROR_SUCCESS) return false;
  // The index moves only on success, so after a failure it still names the entry that was not
  // delivered.
  ++index;
  name.assign(buffer, length);
  return true;
}

bool RegistryKey::NextValue(DWORD& index, std::string& name, bool includeUnnamed) {
  for (;;) {
    char buffer[kNameBuffer];
    DWORD length = kNameBuffer;
    lastError = registry_.EnumValue(handle, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (lastError != ERROR_SUCCESS) return false;
    ++index;
    if (length == 0 && !includeUnnamed) continue;
    name.assign(buffer, length);
    return true;
  }
}

bool RegistryKey::NextValueAnyName(DWORD& index, std::string& name) {
  if (NextValue(index, name, true)) return true;
  if (lastError != ERROR_MORE_DATA) return false;
  std::vector<char> buffer(kLongNameBuffer);
  DWORD length = kLongNameBuffer;
  lastError = registry_.EnumValue(handle, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (lastError != ERROR_SUCCESS) return false;
  ++index;
  name.assign(buffer.data(), length);
  return true;
}

bool RegistryKey::DeleteSubKey(const std::string& name, bool recursive) {
  RegistryKey child(registry_);
  // The result is not checked: a failed Open still sets the child's path and root, so DeleteKey
  // can try the deletion and supply the final status.
  child.Open(handle, name, KEY_ALL_ACCESS);
  const bool deleted = child.DeleteKey(recursive);
  lastError = child.lastError;
  return deleted;
}

bool RegistryKey::DeleteKey(bool recursive) {
  // The tree goes through the registry's own tree deletion, which answers
  // the first failure met (a full disk is not a key that has subkeys left).
  const std::string path = keyPath;
  Close();
  lastError = recursive ? registry_.DeleteTree(rootKey, path.c_str()) : registry_.DeleteKey(rootKey, path.c_str());
  return lastError == ERROR_SUCCESS;
}

std::string JoinPath(const std::string& first, const std::string& second) {
  if (first.empty() || first.back() == '\\' || first.back() == '/') return first + second;
  return first + "\\" + second;
}

namespace {

// Keeps the first failure met on the way.
void Note(LONG* failure, LONG status) {
  if (failure && *failure == ERROR_SUCCESS && status != ERROR_SUCCESS) *failure = status;
}

// An enumeration that stopped for another reason than its end.
void NoteEnumerationEnd(LONG* failure, const RegistryKey& key) {
  // Call this straight after the enumeration stops, before another call on the key replaces its
  // status.
  if (key.LastError() != ERROR_NO_MORE_ITEMS) Note(failure, key.LastError());
}

}  // namespace

int CopyKeyValues(RegistryKey& source, RegistryKey& destination, bool keepExisting, LONG* failure,
                  const char* except) {
  platform::Registry& registry = source.Registry();
  int copied = 0;
  DWORD index = 0;
  std::string name;
  while (source.NextValueAnyName(index, name)) {
    if (except && platform::EqualNoCase(name, except)) continue;
    if (keepExisting && destination.ValueExists(name.c_str())) continue;
    const DWORD size = source.ValueSize(name.c_str());
    std::vector<BYTE> data(size + 32);
    DWORD type = 0;
    DWORD read = static_cast<DWORD>(data.size());
    const LONG queried = registry.QueryValue(source.Handle(), name.c_str(), nullptr, &type, data.data(), &read);
    if (queried != ERROR_SUCCESS) {
      Note(failure, queried);
      continue;
    }
    const LONG written = registry.SetValue(destination.Handle(), name.c_str(), 0, type, data.data(), read);
    if (written == ERROR_SUCCESS) {
      ++copied;
    } else {
      Note(failure, written);
    }
  }
  NoteEnumerationEnd(failure, source);
  return copied;
}

namespace {

// One key being copied: its source and destination open, and the next subkey
// to visit.
struct CopyLevel {
  explicit CopyLevel(platform::Registry& registry) : source(registry), destination(registry) {}
  RegistryKey source;
  RegistryKey destination;
  bool created = false;
  DWORD nextSubkey = 0;
  std::string relative;  // below the copied key
};

// The value left out of one level's copy, if any.
const char* Excepted(const CopyException* except, const std::string& relative) {
  return except && platform::EqualNoCase(except->key, relative) ? except->value : nullptr;
}

// Opens source (below sourceParent) and destination (below
// destinationParent), making the destination when missing; false, with the
// failure noted, when either fails.
bool OpenLevel(CopyLevel& level, HKEY sourceParent, const std::string& source, HKEY destinationParent,
               const std::string& destination, LONG* failure) {
  // The source comes first, so a missing source leaves no empty destination key behind.
  if (!level.source.Open(sourceParent, source, KEY_READ)) {
    Note(failure, level.source.LastError());
    return false;
  }
  if (level.destination.Open(destinationParent, destination, KEY_ALL_ACCESS)) return true;
  level.created = level.destination.Create(destinationParent, destination, nullptr, 0, KEY_ALL_ACCESS, nullptr);
  if (!level.created) Note(failure, level.destination.LastError());
  return level.created;
}

}  // namespace

// Each level is opened below its parent's open key, with a stack of the open
// levels instead of recursion: the depth of the tree costs neither stack nor
// path length.
int CopyKeyTree(const std::string& sourcePath, HKEY sourceRoot, const std::string* destinationPath,
                HKEY destinationRoot, platform::Registry& registry, LONG* failure, const CopyException* except) {
  std::vector<std::unique_ptr<CopyLevel>> levels;
  levels.push_back(std::make_unique<CopyLevel>(registry));
  if (!OpenLevel(*levels.back(), sourceRoot, sourcePath, destinationRoot,
                 destinationPath ? *destinationPath : sourcePath, failure))
    return 0;
  int copied = CopyKeyValues(levels.back()->source, levels.back()->destination, !levels.back()->created, failure,
                             Excepted(except, std::string()));
  std::string name;
  while (!levels.empty()) {
    CopyLevel& parent = *levels.back();
    if (!parent.source.NextSubkey(parent.nextSubkey, name)) {
      NoteEnumerationEnd(failure, parent.source);
      levels.pop_back();
      continue;
    }
    try {
      auto child = std::make_unique<CopyLevel>(registry);
      child->relative = JoinPath(parent.relative, name);
      if (!OpenLevel(*child, parent.source.Handle(), name, parent.destination.Handle(), name, failure)) continue;
      copied += CopyKeyValues(child->source, child->destination, !child->created, failure,
                              Excepted(except, child->relative));
      levels.push_back(std::move(child));
    } catch (const std::bad_alloc&) {
      // An exhausted resource aborts only this subtree.
      Note(failure, ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  return copied;
}

}  // namespace zx::catalogue
