#include "tools/admin/backup_format.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/strings.h"
#include "storage/base_format.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"

namespace zx::tool {
namespace {

constexpr const char* kMachineRoot = "HKEY_LOCAL_MACHINE";
constexpr const char* kUserRoot = "HKEY_CURRENT_USER";
// The description is a flat object of an array of flat objects.
constexpr int kMaxNesting = 3;

bool HasControl(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Names are UTF-8 inside, as JSON text is; one that is not well formed
// cannot go into the description.
bool ToJsonText(const std::string& name, std::string& utf8) {
  std::u16string wide;
  if (!platform::ToUtf16Exact(name, &wide)) return false;
  utf8 = name;
  return true;
}

// The deepest nesting of arrays and objects, strings skipped; checked before
// the text is parsed at all.
int Nesting(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

bool IsDecimal(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A string member of the entry; false with the reason.
bool TextMember(const nlohmann::json& entry, const char* key, std::string& value, std::string& error) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return error = std::string("\"") + key + "\" is missing or no text", false;
  value = found->get<std::string>();
  return true;
}

bool ParseBase(const nlohmann::json& entry, BackedUpBase& base, std::string& error) {
  if (!entry.is_object()) return error = "an entry of \"bases\" is no object", false;
  std::string root, name, owner;
  if (!TextMember(entry, "storage", base.storage, error) || !TextMember(entry, "uuid", base.uuid, error) ||
      !TextMember(entry, "name", name, error) || !TextMember(entry, "root", root, error) ||
      !TextMember(entry, "owner", owner, error))
    return false;
  const std::string which = "the entry of storage \"" + base.storage + "\"";
  if (!IsDecimal(base.storage)) return error = "a storage name is not a number of at most 9 digits", false;
  if (!storage::IsRegistryGuid(base.uuid))
    return error = which + " has an identifier that is not a GUID in registry form", false;
  base.name = name;
  if (const std::string problem = NameProblem(base.name); !problem.empty())
    return error = which + " has a name that " + problem, false;
  base.owner = owner;
  if (owner.size() > kMaxNameBytes || HasControl(base.owner))
    return error = which + " has an owner that is no plain name", false;
  if (root == kMachineRoot) {
    base.isPublic = true;
  } else if (root == kUserRoot) {
    base.isPublic = false;
  } else {
    return error = which + " has a root that is neither " + kMachineRoot + " nor " + kUserRoot, false;
  }
  return true;
}

}  // namespace

std::string NameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.size() > kMaxNameBytes) return "is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  if (HasControl(name)) return "holds a control character";
  std::string utf8, stored;
  if (!ToJsonText(name, utf8)) return "is not well-formed UTF-8";
  // A base's "Info" holds its name in the system code page.
  if (!platform::ToCodePageExact(name, &stored)) return "holds a character the system code page cannot hold";
  return {};
}

bool DescribeBackup(const std::vector<BackedUpBase>& bases, std::string& text, std::string& error) {
  nlohmann::json list = nlohmann::json::array();
  for (const BackedUpBase& base : bases) {
    std::string name, owner;
    if (!ToJsonText(base.name, name) || !ToJsonText(base.owner, owner))
      return error = "the name or owner of base " + base.uuid + " has no UTF-8 form", false;
    list.push_back({{"storage", base.storage},
                    {"uuid", base.uuid},
                    {"name", name},
                    {"root", base.isPublic ? kMachineRoot : kUserRoot},
                    {"owner", owner}});
  }
  const nlohmann::json description = {{"format", kBackupFormat}, {"version", kBackupVersion}, {"bases", list}};
  text = description.dump(1);
  text += "\n";
  return true;
}

bool ParseBackup(const std::string& text, std::vector<BackedUpBase>& bases, std::string& error) {
  bases.clear();
  if (text.size() > kMaxDescriptionBytes) return error = "the description is larger than 1 MiB", false;
  if (Nesting(text) > kMaxNesting) return error = "the description nests deeper than a backup's does", false;
  const nlohmann::json description = nlohmann::json::parse(text, nullptr, false);
  if (description.is_discarded()) return error = "the description is not JSON text (or not UTF-8)", false;
  if (!description.is_object()) return error = "the description is no JSON object", false;
  const auto format = description.find("format");
  if (format == description.end() || !format->is_string() || format->get<std::string>() != kBackupFormat)
    return error = std::string("the description's \"format\" is not \"") + kBackupFormat + "\"", false;
  const auto version = description.find("version");
  if (version == description.end() || !version->is_number_integer() || version->get<long long>() != kBackupVersion)
    return error = "the description's \"version\" is not " + std::to_string(kBackupVersion), false;
  const auto list = description.find("bases");
  if (list == description.end() || !list->is_array()) return error = "the description has no array \"bases\"", false;
  if (list->size() > kMaxBackupBases)
    return error = "the description lists more than " + std::to_string(kMaxBackupBases) + " bases", false;
  std::set<std::string> storages;
  for (const nlohmann::json& entry : *list) {
    BackedUpBase base;
    if (!ParseBase(entry, base, error)) return false;
    if (!storages.insert(base.storage).second) return error = "storage \"" + base.storage + "\" is listed twice", false;
    for (const BackedUpBase& earlier : bases) {
      if (platform::EqualNoCase(earlier.uuid, base.uuid))
        return error = "the identifier " + base.uuid + " is listed twice", false;
      if (platform::EqualNoCase(earlier.name, base.name))
        return error = "two bases are named alike (storages \"" + earlier.storage + "\" and \"" + base.storage + "\")",
               false;
    }
    bases.push_back(std::move(base));
  }
  return true;
}

bool IsBackup(IStorage* root) {
  bool found = false;
  const HRESULT walked = storage::RunStorageWork([&] {
    storage::ForEachElement(root, [&](const storage::Element& element) {
      if (element.type == STGTY_STREAM && platform::EqualNoCase(storage::NarrowName(element.name), kBackupStream))
        found = true;
    });
  });
  return SUCCEEDED(walked) && found;
}

bool ReadBackupDescription(IStorage* root, std::vector<BackedUpBase>& bases, std::string& error) {
  std::string text;
  bool tooLarge = false;
  const HRESULT read = storage::RunStorageWork([&] {
    ComPtr<IStream> stream = storage::OpenChildStream(root, storage::ElementName(kBackupStream));
    if (storage::StreamSize(stream.Get()) > kMaxDescriptionBytes) {
      tooLarge = true;
      return;
    }
    char buffer[4096];
    for (;;) {
      const ULONG got = storage::ReadOnce(stream.Get(), buffer, sizeof buffer);
      if (got == 0) break;
      text.append(buffer, got);
      if (text.size() > kMaxDescriptionBytes) {
        tooLarge = true;
        return;
      }
    }
  });
  if (FAILED(read)) return error = "its description \"Backup\" cannot be read", false;
  if (tooLarge) return error = "its description \"Backup\" is larger than 1 MiB", false;
  return ParseBackup(text, bases, error);
}

}  // namespace zx::tool
