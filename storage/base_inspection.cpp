/*
 * Gathers what a base storage holds into a StoredBase without writing to the storage.
 * InspectBaseStorage decodes "Info" and the direction streams first, because InspectFiles then
 * walks the directions found there and fills in their files. Names are matched without regard to
 * case against a copy of the system base, which decides what counts as known. RefusedByReaders
 * works on the finished result alone and needs no storage.
 */
#include "storage/base_inspection.h"

#include <set>

#include "platform/strings.h"
#include "storage/base_format.h"
#include "storage/file_names.h"
#include "storage/statuses.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

using catalogue::BaseRecord;
using catalogue::DirectionRecord;

// The result is cut to the bytes the single read delivered, so a result as long as size means the
// read was filled. The callers detect streams that are too long this way.
std::string ReadOnceText(IStorage* parent, const std::u16string& name, ULONG size) {
  ComPtr<IStream> stream = OpenChildStream(parent, name);
  std::string bytes(size, '\0');
  bytes.resize(ReadOnce(stream.Get(), bytes.data(), size));
  return bytes;
}

// The pointer leads into system's own list, so it holds only while system lives and its directions
// stay unchanged.
const DirectionRecord* KnownDirection(const BaseRecord& system, const std::string& prefix) {
  for (const DirectionRecord& direction : system.directions)
    if (platform::EqualNoCase(direction.prefix, prefix)) return &direction;
  return nullptr;
}

void InspectFiles(IStorage* files, StoredBase& base, const BaseRecord& system) {
  // A reader opens the storages of the known directions only; the files of
  // the others are shown all the same.
  std::set<std::string> taken;
  for (StoredDirection& direction : base.directions) {
    const DirectionRecord* known = KnownDirection(system, direction.prefix);
    // A known direction is opened under the system base's spelling, as ReadFiles and
    // CheckStoredFiles do with their prefixes.
    const std::string prefix = known ? known->prefix : direction.prefix;
    if (known) taken.insert(prefix);
    ComPtr<IStorage> storage;
    // A storage that does not open is no failure here: hasStorage stays false, and
    // RefusedByReaders reports it if the direction is known.
    if (FAILED(files->OpenStorage(reinterpret_cast<const OLECHAR*>(ElementName(prefix).c_str()), nullptr, kReadMode,
                                  nullptr, 0, storage.Put())))
      continue;
    direction.hasStorage = true;
    ForEachElement(storage.Get(), [&](const Element& element) {
      const std::string name = NarrowName(element.name);
      if (element.type != STGTY_STREAM) {
        // Under an unknown direction nothing is listed singly, since the pass below lists its
        // whole storage.
        if (known) base.ignored.push_back("Files/" + direction.prefix + "/" + name);
        return;
      }
      ComPtr<IStream> stream = OpenChildStream(storage.Get(), element.name);
      direction.files.push_back({name, StreamSize(stream.Get()), IsPlainFileName(name)});
    });
  }
  // With a stream "de" in "BaseInfo" but no such system direction, "Files/de" is listed here
  // although its files were gathered above.
  ForEachElement(files, [&](const Element& element) {
    const std::string name = NarrowName(element.name);
    bool opened = false;
    for (const std::string& prefix : taken) opened = opened || platform::EqualNoCase(prefix, name);
    if (element.type != STGTY_STORAGE || !opened) base.ignored.push_back("Files/" + name);
  });
}

}  // namespace

// The first reason met wins. An unknown direction can be refused for its own name, but not for a
// missing storage or its file names.
HRESULT RefusedByReaders(const StoredBase& base, bool keepsIdentifier) {
  if (base.infoTooLong) return E_FAIL;
  if (keepsIdentifier && !IsRegistryGuid(base.uuid)) return kStoredIdentifierRefused;
  for (const StoredDirection& direction : base.directions) {
    if (!IsPlainFileName(direction.prefix)) return kFileNameRefused;
    if (!direction.known) continue;
    if (!direction.hasStorage) return STG_E_FILENOTFOUND;
    for (const StoredFile& file : direction.files)
      if (!file.plainName) return kFileNameRefused;
  }
  return S_OK;
}

// Lists in base are appended to, so pass a new StoredBase; a failure midway leaves what was
// gathered so far.
HRESULT InspectBaseStorage(const catalogue::Catalogue& catalogue, IStorage* root, StoredBase& base) {
  return RunStorageWork([&] {
    if (!root) Fail(E_POINTER);
    BaseRecord system;
    catalogue.GetCopy(0, system);
    ComPtr<IStorage> baseInfo = OpenChildStorage(root, ElementName(kBaseInfo));
    const std::string info = ReadOnceText(baseInfo.Get(), ElementName(kInfo), kInfoReadSize);
    // 1023 bytes pass and 1024 set the flag; the name and identifier are still decoded so that
    // they can be shown.
    base.infoTooLong = info.size() >= kInfoReadSize;
    const InfoValues values = LastValues(DecodeInfo(info));
    base.name = TextOfCodePage(values.name);
    base.uuid = TextOfCodePage(values.uuid);
    ForEachElement(baseInfo.Get(), [&](const Element& element) {
      const std::string name = NarrowName(element.name);
      if (element.type != STGTY_STREAM) {
        base.ignored.push_back("BaseInfo/" + name);
        return;
      }
      if (platform::EqualNoCase(name, kInfo)) return;
      StoredDirection direction;
      direction.prefix = name;
      direction.genDict = DecodeDirectionStream(ReadOnceText(baseInfo.Get(), element.name, kDirectionReadSize));
      if (direction.genDict) direction.genDict = TextOfCodePage(*direction.genDict);
      direction.known = KnownDirection(system, name) != nullptr;
      // An unknown direction appears twice, here and in directions.
      if (!direction.known) base.ignored.push_back("BaseInfo/" + name);
      base.directions.push_back(std::move(direction));
    });
    ComPtr<IStorage> files = OpenChildStorage(root, ElementName(kFiles));
    InspectFiles(files.Get(), base, system);
    ForEachElement(root, [&](const Element& element) {
      const std::string name = NarrowName(element.name);
      const bool part = element.type == STGTY_STORAGE &&
                        (platform::EqualNoCase(name, kBaseInfo) || platform::EqualNoCase(name, kFiles));
      if (!part) base.ignored.push_back(name);
    });
  });
}

}  // namespace zx::storage
