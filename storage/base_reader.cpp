#include "storage/base_reader.h"

#include <cstddef>
#include <memory>

#include "catalogue/registry_key.h"
#include "platform/compound_files.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "storage/base_format.h"
#include "storage/copy_buffer.h"
#include "storage/description_steps.h"
#include "storage/file_names.h"
#include "storage/progress.h"
#include "storage/statuses.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

using catalogue::BaseRecord;
using catalogue::DirectionRecord;

void CopyStream(platform::FileSystem& files, IStream* stream, const std::string& path, CopyBuffer& buffer) {
  const std::uint64_t size = StreamSize(stream);
  std::unique_ptr<platform::FileWriter> writer = files.OpenWrite(path);
  if (!writer) Fail(E_FAIL);
  // The size bounds the loop and the buffer (never beyond its largest
  // chunk), so a stream that claims a huge size costs no memory for it.
  char* bytes = buffer.For(size);
  for (std::uint64_t left = size; left > 0;) {
    const ULONG want = static_cast<ULONG>(left < buffer.Size() ? left : buffer.Size());
    const ULONG got = ReadOnce(stream, bytes, want);
    // A stream that claims more than it holds must not pass as complete.
    if (got == 0) Fail(E_FAIL);
    if (!writer->Write(bytes, got)) Fail(E_FAIL);
    left -= got;
  }
  if (!writer->Finish()) Fail(E_FAIL);
}

// Every stream of a direction's storage, with its name as a narrow string.
template <class Visit>
void ForEachStoredFile(IStorage* directionStorage, Visit visit) {
  ForEachElement(directionStorage, [&](const Element& element) {
    if (element.type == STGTY_STREAM) visit(element);
  });
}

}  // namespace

void CheckStoredFiles(const catalogue::Catalogue& catalogue, IStorage* baseInfo, IStorage* files) {
  BaseRecord system;
  catalogue.GetCopy(0, system);
  ForEachElement(baseInfo, [&](const Element& element) {
    if (element.type != STGTY_STREAM) return;
    const std::string name = NarrowName(element.name);
    if (platform::EqualNoCase(name, kInfo)) return;
    for (const DirectionRecord& direction : system.directions) {
      if (!platform::EqualNoCase(direction.prefix, name)) continue;
      ComPtr<IStorage> storage = OpenChildStorage(files, ElementName(direction.prefix));
      ForEachStoredFile(storage.Get(), [&](const Element& file) {
        if (!IsPlainFileName(NarrowName(file.name))) Fail(kFileNameRefused);
      });
      return;
    }
  });
}

bool ReadFiles(catalogue::Catalogue& catalogue, const BaseRecord& record, IStorage* files, IZexEDProgress* sink) {
  ProgressReport progress(sink);
  if (progress.HasSink()) progress.SetTotal(CountStoredFiles(files, record));
  CopyBuffer buffer;
  for (const DirectionRecord& direction : record.directions) {
    ComPtr<IStorage> storage = OpenChildStorage(files, ElementName(direction.prefix));
    bool stopped = false;
    bool folderMade = false;
    ForEachStoredFile(storage.Get(), [&](const Element& element) {
      if (stopped) return;
      const std::string name = NarrowName(element.name);
      if (!IsPlainFileName(name)) Fail(kFileNameRefused);
      {
        ComPtr<IStream> stream = OpenChildStream(storage.Get(), element.name);
        // Made with the direction's first file; an existing folder is fine.
        if (!folderMade) catalogue.Files().MakeFolder(direction.path);
        folderMade = true;
        CopyStream(catalogue.Files(), stream.Get(), catalogue::JoinPath(direction.path, name), buffer);
      }
      stopped = progress.FileDone();
    });
    if (stopped) return true;
  }
  return false;
}

LONG CountStoredFiles(IStorage* files, const BaseRecord& record) {
  LONG count = 0;
  RunStorageWork([&] {
    for (const DirectionRecord& direction : record.directions) {
      ComPtr<IStorage> storage = OpenChildStorage(files, ElementName(direction.prefix));
      ForEachStoredFile(storage.Get(), [&](const Element&) { ++count; });
    }
  });
  return count;
}

HRESULT CopyStreamToFile(catalogue::Catalogue& catalogue, IStream* stream, const std::string& path) {
  return RunStorageWork([&] {
    CopyBuffer buffer;
    CopyStream(catalogue.Files(), stream, path, buffer);
  });
}

HRESULT ReadBaseFiles(catalogue::Catalogue& catalogue, const BaseRecord& record, IStorage* files,
                      IZexEDProgress* sink) {
  return RunStorageWork([&] {
    if (!files) Fail(E_POINTER);
    ReadFiles(catalogue, record, files, sink);
  });
}

HRESULT ReadBaseStorage(catalogue::Catalogue& catalogue, IStorage* root, BaseRecord& record, IZexEDProgress* sink,
                        ReadMode mode) {
  return RunStorageWork([&] {
    if (!root) Fail(E_POINTER);
    ComPtr<IStorage> baseInfo = OpenChildStorage(root, ElementName(kBaseInfo));
    ComPtr<IStorage> files = OpenChildStorage(root, ElementName(kFiles));
    CheckStoredFiles(catalogue, baseInfo.Get(), files.Get());
    // The new folders and files reach the disk together, one sync per
    // folder, before the registration that names them.
    platform::SyncBatch batch;
    ReadDescription(catalogue, baseInfo.Get(), record, mode);
    baseInfo.Reset();
    ReadFiles(catalogue, record, files.Get(), sink);
    // Registered last: a load that fails or is cut off midway leaves at worst
    // a folder no base lists, never a listed base without its files.
    if (IsRegisteredMode(mode)) {
      if (!batch.Flush()) Fail(STG_E_WRITEFAULT);
      RegisterDescription(catalogue, record);
    }
  });
}

HRESULT ReadBaseArchive(catalogue::Catalogue& catalogue, const std::string& path, BaseRecord& record,
                        IZexEDProgress* sink) {
  return RunStorageWork([&] {
    if (path.empty()) Fail(STG_E_INVALIDNAME);
    WidePath(path);  // a path without a form in the code page fails here
    ComPtr<IStorage> root;
    Check(platform::OpenCompoundFile(path, kReadMode, root.Put()));
    if (!root) Fail(E_FAIL);
    Check(ReadBaseStorage(catalogue, root.Get(), record, sink, ReadMode::Archive));
  });
}

}  // namespace zx::storage
