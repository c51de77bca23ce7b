/*
 * Walks a registry key and its subtree depth first and appends each key to one UTF-16 text.
 * ExportKeyText resolves the root and path, opens the key and writes the header; an Exporter then
 * takes over that key and appends to the caller's string. For each key, Values writes its block
 * before Subkeys collects the child names, so a parent stands ahead of its children. A failure
 * ends the walk and leaves the part already written in the text.
 */
#include "tools/regfile/reg_export.h"

#include <algorithm>
#include <vector>

#include "platform/status_text.h"
#include "platform/strings.h"
#include "tools/regfile/reg_roots.h"
#include "tools/regfile/reg_value_format.h"
#include "tools/regfile/registry_path.h"

namespace zx::regfile {
namespace {

// Value names of up to 16383 characters, three bytes each in UTF-8.
constexpr DWORD kValueNameBuffer = 65536;
// Key names reach 255 characters, at most 765 bytes in UTF-8, so a buffer of this size has room to
// spare.
constexpr DWORD kKeyNameBuffer = 1024;

bool Fail(RegError* error, std::string message, LONG status) {
  error->line = 0;
  error->message = std::move(message) + ": " + platform::ErrorText(status);
  return false;
}

// Walks the tree with a stack of the open keys on the way down instead of
// recursion, so that no depth of tree exhausts the stack.
class Exporter {
 public:
  Exporter(platform::Registry& registry, std::u16string* text, RegError* error)
      : registry_(registry), text_(*text), error_(*error) {}

  bool Tree(OwnedKey top, const std::u16string& topName) {
    struct Level {
      OwnedKey key;
      std::u16string name;
      std::vector<std::string> subkeys;
      std::size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({std::move(top), topName, {}, 0});
    if (!Values(levels.back().key.Get(), topName) || !Subkeys(levels.back().key.Get(), topName, &levels.back().subkeys))
      return false;
    while (!levels.empty()) {
      // This reference may dangle once push_back reallocates levels, so the new level is completed
      // before it is pushed and parent is fetched anew each round.
      Level& parent = levels.back();
      if (parent.next == parent.subkeys.size()) {
        levels.pop_back();
        continue;
      }
      // Advancing next before descending makes the walk resume at the following sibling: A with
      // subkeys B and C, and D below B, comes out as A, B, D, C.
      const std::string& child = parent.subkeys[parent.next++];
      Level level{{}, parent.name + u"\\" + platform::ToUtf16(child), {}, 0};
      const LONG status = OpenKeyPath(registry_, parent.key.Get(), {child}, KEY_READ, &level.key);
      if (status != ERROR_SUCCESS) return Fail(&error_, "cannot open " + platform::FromUtf16(level.name), status);
      if (!Values(level.key.Get(), level.name) || !Subkeys(level.key.Get(), level.name, &level.subkeys)) return false;
      levels.push_back(std::move(level));
    }
    return true;
  }

 private:
  // The key's line, its values and the blank line ending its block.
  bool Values(HKEY key, const std::u16string& displayName) {
    text_ += u"[" + displayName + u"]\r\n";
    std::vector<char> name(kValueNameBuffer);
    std::vector<BYTE> data(4096);
    for (DWORD index = 0;;) {
      // Both lengths are in-out arguments: capacity going in, actual length coming out. They are
      // reset for each call, or a short name would shrink the room for the next.
      DWORD nameLength = kValueNameBuffer;
      DWORD type = REG_NONE;
      DWORD size = static_cast<DWORD>(data.size());
      LONG status = registry_.EnumValue(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
      if (status == ERROR_MORE_DATA) {
        // Doubling guarantees progress even if the reported size is no larger than the buffer:
        // 5000 bytes reported against 4096 gives 8192, while 10000 gives 10000.
        data.resize(std::max<std::size_t>(size, data.size() * 2));
        continue;  // the same value again, with room for its data
      }
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS)
        return Fail(&error_, "cannot read the values of " + platform::FromUtf16(displayName), status);
      const std::vector<BYTE> value(data.begin(), data.begin() + size);
      text_ += FormatValue(std::string_view(name.data(), nameLength), type, value) + u"\r\n";
      ++index;
    }
    text_ += u"\r\n";
    return true;
  }

  bool Subkeys(HKEY key, const std::u16string& displayName, std::vector<std::string>* subkeys) {
    std::vector<char> subkey(kKeyNameBuffer);
    for (DWORD index = 0;; ++index) {
      DWORD length = kKeyNameBuffer;
      const LONG status = registry_.EnumKey(key, index, subkey.data(), &length);
      if (status == ERROR_NO_MORE_ITEMS) return true;
      if (status != ERROR_SUCCESS)
        return Fail(&error_, "cannot list the subkeys of " + platform::FromUtf16(displayName), status);
      subkeys->emplace_back(subkey.data(), length);
    }
  }

  platform::Registry& registry_;
  std::u16string& text_;
  RegError& error_;
};

}  // namespace

bool ExportKeyText(platform::Registry& registry, std::string_view keyName, std::u16string* text, RegError* error) {
  // Without a backslash, slash is npos: the whole name is taken as the root and the loop below
  // adds nothing, so the root itself is exported.
  const std::size_t slash = keyName.find('\\');
  HKEY root = nullptr;
  if (!RootFromName(platform::ToUtf16(keyName.substr(0, slash)), &root)) {
    error->line = 0;
    error->message = "unknown root key in \"" + std::string(keyName) +
                     "\"; expected HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT or HKEY_USERS";
    return false;
  }
  std::vector<std::string> path;
  // The root appears in the table's spelling, whatever case the caller used; names below it keep
  // the caller's spelling.
  std::u16string displayName = RootName(root);
  for (std::size_t at = slash; at != std::string_view::npos;) {
    const std::size_t next = keyName.find('\\', at + 1);
    const std::string_view part = keyName.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    at = next;
    if (part.empty()) continue;
    path.emplace_back(part);
    displayName += u"\\" + platform::ToUtf16(part);
  }
  OwnedKey key;
  const LONG status = OpenKeyPath(registry, root, path, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return Fail(error, "cannot open the key " + std::string(keyName), status);
  text->assign(u"Windows Registry Editor Version 5.00\r\n\r\n");
  return Exporter(registry, text, error).Tree(std::move(key), displayName);
}

}  // namespace zx::regfile
