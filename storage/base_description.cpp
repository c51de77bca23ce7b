#include "storage/base_description.h"

#include <string>
#include <utility>

#include "catalogue/creating.h"
#include "catalogue/registered_base.h"
#include "catalogue/registry_key.h"
#include "catalogue/registry_layout.h"
#include "platform/strings.h"
#include "storage/base_format.h"
#include "storage/description_steps.h"
#include "storage/file_names.h"
#include "storage/statuses.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

using catalogue::BaseRecord;
using catalogue::DirectionRecord;

// The key's last part with the backslash before it ("\EngRus").
std::string LastPart(const std::string& keyPath) {
  const std::size_t slash = keyPath.rfind('\\');
  return slash == std::string::npos ? "\\" + keyPath : keyPath.substr(slash);
}

HRESULT RegistryStatus(LONG error) { return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error); }

// The system base, read where it lies rather than copied (a users list
// reads it for every description); an empty record when there is none.
const BaseRecord& SystemBase(const catalogue::Catalogue& catalogue) {
  static const BaseRecord kNone;
  return catalogue.bases.size() > 0 ? catalogue.bases[0] : kNone;
}

std::string ReadStreamOnce(IStream* stream, ULONG size) {
  std::string bytes(size, '\0');
  bytes.resize(ReadOnce(stream, bytes.data(), size));
  return bytes;
}

}  // namespace

InfoValues ReadStoredInfo(IStorage* storage) {
  ComPtr<IStream> info = OpenChildStream(storage, ElementName(kInfo));
  const std::string bytes = ReadStreamOnce(info.Get(), kInfoReadSize);
  if (bytes.size() >= kInfoReadSize) Fail(E_FAIL);
  InfoValues stored = LastValues(DecodeInfo(bytes));
  stored.name = TextOfCodePage(stored.name);
  stored.uuid = TextOfCodePage(stored.uuid);
  return stored;
}

std::string RegistryFormGuid(std::string_view uuid) { return catalogue::CanonicalIdentifier(uuid); }

namespace {

// "Info" decoded into the record's name and identifier as the mode takes
// them.
void ReadIdentity(catalogue::Catalogue& catalogue, IStorage* storage, BaseRecord& record, ReadMode mode) {
  const InfoValues stored = ReadStoredInfo(storage);

  if (mode == ReadMode::Archive) {
    // The stored identifier is never used: the loaded base is a new one.
    // It gets a new identifier also when "Info" has no identifier line,
    // since an empty one would name the bases folder and key themselves.
    HRESULT made = S_OK;
    record.uuid = catalogue::NewGuid(catalogue, &made);
    if (record.uuid.empty()) Fail(FAILED(made) ? made : E_FAIL);
    record.name = stored.hasName ? catalogue.UniqueName(stored.name) : std::string();
    return;
  }
  // Taken as stored, the identifier becomes a folder name and a key name,
  // in the one form that identifiers are compared and stored in.
  if (!IsRegistryGuid(stored.uuid)) Fail(kStoredIdentifierRefused);
  record.uuid = RegistryFormGuid(stored.uuid);
  // The system base's name stays its own: a base read under it is given the
  // first free "name(n)" instead.
  const BaseRecord& system = SystemBase(catalogue);
  record.name = platform::EqualNoCase(stored.name, system.name) ? catalogue.UniqueName(stored.name) : stored.name;
}

// The system base's first direction whose prefix is the element's name,
// compared without regard to case; null when it has none.
const DirectionRecord* SystemDirectionByPrefix(const BaseRecord& system, const std::string& prefix) {
  for (const DirectionRecord& direction : system.directions)
    if (platform::EqualNoCase(direction.prefix, prefix)) return &direction;
  return nullptr;
}

}  // namespace

bool IsRegisteredMode(ReadMode mode) {
  return mode == ReadMode::Archive || mode == ReadMode::PublicStorage || mode == ReadMode::UserBackup ||
         mode == ReadMode::Restore;
}

HRESULT WriteBaseInfo(const BaseRecord& record, IStorage* storage) {
  return RunStorageWork([&] {
    if (!storage) Fail(E_POINTER);
    const std::string text = CodePageText(InfoText(record.name, record.uuid));
    {
      ComPtr<IStream> info = CreateChildStream(storage, ElementName(kInfo));
      WriteAll(info.Get(), text.c_str(), text.size() + 1);  // the zero byte too
    }
    for (const DirectionRecord& direction : record.directions) {
      ComPtr<IStream> stream = CreateChildStream(storage, ElementName(direction.prefix));
      // up to a zero byte, as "%s" takes it
      const std::string genDict = CodePageText(std::string(direction.genDict.c_str()));
      WriteAll(stream.Get(), genDict.c_str(), genDict.size() + 1);
    }
  });
}

HRESULT RegisterLoadedDirection(const catalogue::Catalogue& catalogue, const BaseRecord& record,
                                const BaseRecord& system, DirectionRecord& direction) {
  return RunStorageWork([&] {
    const DirectionRecord* source = nullptr;
    for (const DirectionRecord& candidate : system.directions)
      if (candidate.dirId == direction.dirId) {
        source = &candidate;
        break;
      }
    if (!source) Fail(E_FAIL);
    const std::string destination = record.regKey + LastPart(source->regKey);
    const HKEY root = catalogue::BaseRoot(record);
    platform::Registry& registry = catalogue.Registry();

    catalogue::RegistryKey systemKey(registry);
    if (!systemKey.Open(HKEY_LOCAL_MACHINE, source->regKey, KEY_READ)) Fail(RegistryStatus(systemKey.LastError()));
    // The direction is listed once its key exists: its own folder and general
    // dictionary come first, so that it never names the system's folder; the
    // copy of the system's key after them keeps them.
    catalogue::RegistryKey key(registry);
    if (!key.Create(root, destination, nullptr, 0, KEY_ALL_ACCESS, nullptr)) Fail(RegistryStatus(key.LastError()));
    const std::string path = record.basePath + "\\" + systemKey.ReadString(catalogue::layout::kPrefix, "");
    if (!key.WriteString(catalogue::layout::kBasePath, path) ||
        !key.WriteString(catalogue::layout::kGenDict, direction.genDict))
      Fail(RegistryStatus(key.LastError()));
    LONG failure = ERROR_SUCCESS;
    catalogue::CopyKeyTree(source->regKey, HKEY_LOCAL_MACHINE, &destination, root, registry, &failure);
    if (failure != ERROR_SUCCESS) Fail(RegistryStatus(failure));

    direction.name = key.ReadString(catalogue::layout::kDirectionName, "");
    direction.prefix = key.ReadString(catalogue::layout::kPrefix, "");
    direction.path = record.basePath + "\\" + direction.prefix;
    if (direction.path != path && !key.WriteString(catalogue::layout::kBasePath, direction.path))
      Fail(RegistryStatus(key.LastError()));
    direction.regKey = destination;
  });
}

void ReadDescription(catalogue::Catalogue& catalogue, IStorage* storage, BaseRecord& record, ReadMode mode) {
  if (!storage) Fail(E_POINTER);
  // A direction stream is named by the direction's folder: a name that would
  // not stay a folder of the base refuses the description before anything
  // is made, whether this machine knows the direction or not.
  ForEachElement(storage, [&](const Element& element) {
    if (element.type == STGTY_STREAM && !IsPlainFileName(NarrowName(element.name))) Fail(kFileNameRefused);
  });
  ReadIdentity(catalogue, storage, record, mode);

  if (const HRESULT allowed = catalogue::CheckBasesFolder(catalogue); FAILED(allowed)) Fail(allowed);
  platform::FileSystem& files = catalogue.Files();
  const bool inBasesFolder = mode != ReadMode::Restore || record.basePath.empty();
  const std::string basesFolder = catalogue::BasesFolder(catalogue);
  if (inBasesFolder) record.basePath = basesFolder + "\\" + record.uuid;
  // An existing folder is used again; the bases folder is made only when
  // the base's folder finds it missing.
  if (!files.MakeFolder(record.basePath) && inBasesFolder && files.LastError() == ERROR_PATH_NOT_FOUND) {
    files.MakeFolder(basesFolder);
    files.MakeFolder(record.basePath);
  }

  if (mode == ReadMode::PublicStorage) {
    record.isPublic = 1;
  } else if (mode != ReadMode::Archive && mode != ReadMode::Restore) {
    record.isPublic = 0;
  }
  catalogue::RegisterBase(catalogue, record, false);  // the "Directions" key path only

  const bool registered = IsRegisteredMode(mode);
  const BaseRecord& system = SystemBase(catalogue);
  ForEachElement(storage, [&](const Element& element) {
    if (element.type != STGTY_STREAM) return;
    const std::string name = NarrowName(element.name);
    if (platform::EqualNoCase(name, kInfo)) return;
    const DirectionRecord* match = SystemDirectionByPrefix(system, name);
    if (!match) return;

    ComPtr<IStream> stream = OpenChildStream(storage, element.name);
    DirectionRecord direction = *match;
    if (std::optional<std::string> genDict = DecodeDirectionStream(ReadStreamOnce(stream.Get(), kDirectionReadSize)))
      direction.genDict = TextOfCodePage(*genDict);
    // Registered directions have their path without the final backslash, as
    // their registration writes it.
    direction.path = registered ? record.basePath + "\\" + direction.prefix
                                : catalogue::DirectionPath(record.basePath, direction.prefix);
    direction.regKey = record.regKey + LastPart(match->regKey);
    record.directions.Append(std::move(direction));
  });
}

void RegisterDescription(const catalogue::Catalogue& catalogue, BaseRecord& record) {
  // A stored identifier registered already has its entry written again. The
  // base is listed from its mark on, written once its directions are.
  Check(catalogue::RegisterBase(catalogue, record, true, false));
  BaseRecord system;
  catalogue.GetCopy(0, system);
  for (DirectionRecord& direction : record.directions)
    Check(RegisterLoadedDirection(catalogue, record, system, direction));
  Check(catalogue::CommitBase(catalogue, record));
}

HRESULT ReadBaseInfo(catalogue::Catalogue& catalogue, IStorage* storage, BaseRecord& record, ReadMode mode) {
  return RunStorageWork([&] {
    ReadDescription(catalogue, storage, record, mode);
    if (IsRegisteredMode(mode)) RegisterDescription(catalogue, record);
  });
}

}  // namespace zx::storage
