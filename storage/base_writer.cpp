/*
 * Lists the folders of a base's directions, picks out the files worth saving and streams them into
 * a structured storage. A save lists the folders once, and the total announced and the files
 * copied both come from that listing, so a file that appears meanwhile changes neither. Counting
 * and naming for display list the folders anew and may therefore differ from a later save. The
 * helpers report failure by throwing through Fail and Check; the public functions that write run
 * them inside RunStorageWork and return its status.
 */
#include "storage/base_writer.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/registry_key.h"
#include "platform/compound_files.h"
#include "platform/strings.h"
#include "storage/base_description.h"
#include "storage/base_format.h"
#include "storage/copy_buffer.h"
#include "storage/file_names.h"
#include "storage/progress.h"
#include "storage/statuses.h"
#include "storage/storage_calls.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

using catalogue::BaseRecord;
using catalogue::DirectionRecord;

// Only text is lowered, and only A to Z, so word has to be given in lower case or it can never
// match.
bool ContainsNoCase(std::string text, const char* word) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text.find(word) != std::string::npos;
}

// The entries directly in the direction's folder, in the order the file
// system lists them. A direction read in a registered mode has no final
// backslash on its path.
std::vector<platform::FolderEntry> ListDirectionFolder(platform::FileSystem& files, const DirectionRecord& direction) {
  return files.ListFolder(catalogue::JoinPath(direction.path, "*.*"));
}

// Folders are dropped before the name rule is asked, so nothing in a direction's subfolders is
// ever saved.
bool IsSavedEntry(const platform::FolderEntry& entry, const DirectionRecord& direction) {
  if (entry.isFolder || entry.name == "." || entry.name == "..") return false;
  return IsSavedFile(entry.name, direction.prefix);
}

// The entries of the direction's folder that are saved.
template <class Visit>
void ForEachSavedFile(platform::FileSystem& files, const DirectionRecord& direction, Visit visit) {
  for (const platform::FolderEntry& entry : ListDirectionFolder(files, direction))
    if (IsSavedEntry(entry, direction)) visit(entry);
}

void CopyFile(platform::FileSystem& files, const std::string& path, IStream* stream, CopyBuffer& buffer) {
  std::unique_ptr<platform::FileReader> reader = files.OpenRead(path);
  if (!reader) Fail(E_FAIL);
  // The length is taken once: bytes appended to the file after this are not copied. An empty file
  // skips the loop and leaves an empty stream.
  std::uint64_t left = reader->Length();
  char* bytes = buffer.For(left);
  while (left > 0) {
    // The buffer may be larger than this file, having grown for an earlier one, hence the smaller
    // of the two. With a buffer of 65536, a file of 150000 bytes goes as 65536, 65536 and 18928.
    // The comparison is made in 64 bits, before the cast can cut anything off.
    const std::size_t want = left < buffer.Size() ? static_cast<std::size_t>(left) : buffer.Size();
    std::size_t got = 0;
    // A file that ends early would leave a truncated stream: a failure too.
    if (!reader->Read(bytes, want, &got) || got == 0) Fail(E_FAIL);
    WriteAll(stream, bytes, got);
    left -= got;
  }
}

// The saved files of each direction, listed once for the whole save.
using SavedFiles = std::vector<std::vector<platform::FolderEntry>>;

// Element d belongs to record.directions[d]. A direction with nothing to save still gets an empty
// list, because the callers index both vectors together.
SavedFiles ListSavedFiles(platform::FileSystem& files, const BaseRecord& record) {
  SavedFiles listed;
  for (const DirectionRecord& direction : record.directions) {
    // The folder's listing itself, less what is not saved: one copy of the
    // names in memory, not two.
    std::vector<platform::FolderEntry> entries = ListDirectionFolder(files, direction);
    std::erase_if(entries, [&](const platform::FolderEntry& entry) { return !IsSavedEntry(entry, direction); });
    entries.shrink_to_fit();
    listed.push_back(std::move(entries));
  }
  return listed;
}

// Stops at the first name refused. A prefix is looked at before the files under it, since it
// becomes the name of their storage, and is reported alone, without a backslash. *refused is left
// as it was when the result is S_OK.
HRESULT CheckListedNames(const BaseRecord& record, const SavedFiles& listed, std::string* refused) {
  std::string first;
  for (std::size_t d = 0; d < record.directions.size() && first.empty(); ++d) {
    const DirectionRecord& direction = record.directions[d];
    if (!IsPlainFileName(direction.prefix)) {
      first = direction.prefix;
      break;
    }
    for (const platform::FolderEntry& entry : listed[d])
      if (!IsPlainFileName(entry.name)) {
        first = direction.prefix + "\\" + entry.name;
        break;
      }
  }
  if (first.empty()) return S_OK;
  if (refused) *refused = first;
  return kFileNameRefused;
}

// Expects listed to come from ListSavedFiles for this same record. A stop by the sink is an
// ordinary return, so the caller can't tell it from a finished run.
void WriteFiles(platform::FileSystem& files, const BaseRecord& record, const SavedFiles& listed,
                IStorage* filesStorage, IZexEDProgress* sink) {
  ProgressReport progress(sink);
  if (progress.HasSink()) {
    LONG count = 0;
    for (const std::vector<platform::FolderEntry>& direction : listed) count += static_cast<LONG>(direction.size());
    progress.SetTotal(count);
  }
  CopyBuffer buffer;
  for (std::size_t d = 0; d < record.directions.size(); ++d) {
    // Made even when the direction has no files: a reader requires a storage for every direction
    // the description names.
    ComPtr<IStorage> storage = CreateChildStorage(filesStorage, ElementName(record.directions[d].prefix));
    for (const platform::FolderEntry& entry : listed[d]) {
      {
        // The inner block releases the stream before the sink is called, so no file's stream is
        // open while client code runs.
        ComPtr<IStream> stream = CreateChildStream(storage.Get(), ElementName(entry.name));
        CopyFile(files, entry.fullPath, stream.Get(), buffer);
      }
      // With three files the sink hears 0, 1 and 2 of 3. A stop asked for after the last file
      // changes nothing, as everything is written by then.
      if (progress.FileDone()) return;
    }
  }
}

void WriteStorage(platform::FileSystem& files, const BaseRecord& record, const SavedFiles& listed, IStorage* root,
                  IZexEDProgress* sink) {
  // Comes before the first element is made, so a refused name leaves the root untouched. For an
  // archive this repeats a check already made; for a client's storage it is the only one.
  Check(CheckListedNames(record, listed, nullptr));
  {
    ComPtr<IStorage> baseInfo = CreateChildStorage(root, ElementName(kBaseInfo));
    Check(WriteBaseInfo(record, baseInfo.Get()));
  }
  ComPtr<IStorage> filesStorage = CreateChildStorage(root, ElementName(kFiles));
  WriteFiles(files, record, listed, filesStorage.Get(), sink);
}

}  // namespace

// Only the last dot counts: "a.bak.txt" has the extension "txt" and is saved. A name without a dot
// is all extension and has no title, so a file called "bak" is left out. With the prefix "ab",
// "notes.a" and "words.ab" are left out, while "myflex.ab" is saved.
bool IsSavedFile(const std::string& name, const std::string& prefix) {
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
  const std::string title = dot == std::string::npos ? std::string() : name.substr(0, dot);
  for (const char* never : {"al2", "bak", "id~"})
    if (platform::EqualNoCase(extension, never)) return false;
  if (extension.size() == 1 && !prefix.empty() && platform::EqualNoCase(extension, prefix.substr(0, 1))) return false;
  // A one-letter prefix never gets here with its own extension, because the line above has already
  // turned that file away; the title words help only longer prefixes.
  if (platform::EqualNoCase(extension, prefix))
    return ContainsNoCase(title, "flex") || ContainsNoCase(title, "gendict") || ContainsNoCase(title, "pubdicts");
  return true;
}

LONG CountBaseFiles(platform::FileSystem& files, const BaseRecord& record) {
  LONG count = 0;
  for (const DirectionRecord& direction : record.directions)
    ForEachSavedFile(files, direction, [&](const platform::FolderEntry&) { ++count; });
  return count;
}

std::vector<std::string> SavedFileNames(platform::FileSystem& files, const BaseRecord& record) {
  std::vector<std::string> names;
  for (const DirectionRecord& direction : record.directions)
    ForEachSavedFile(files, direction,
                     [&](const platform::FolderEntry& entry) { names.push_back(direction.prefix + "\\" + entry.name); });
  return names;
}

// The answer holds for the folders as they are now. WriteBaseStorage and WriteBaseArchive check
// their own listing again.
HRESULT CheckSavedNames(platform::FileSystem& files, const BaseRecord& record, std::string* refused) {
  return CheckListedNames(record, ListSavedFiles(files, record), refused);
}

HRESULT CopyFileToStream(platform::FileSystem& files, const std::string& path, IStream* stream) {
  return RunStorageWork([&] {
    CopyBuffer buffer;
    CopyFile(files, path, stream, buffer);
  });
}

HRESULT WriteBaseFiles(platform::FileSystem& files, const BaseRecord& record, IStorage* filesStorage,
                       IZexEDProgress* sink) {
  return RunStorageWork([&] {
    // Tested inside the work, so that the throw becomes the returned status, and before any folder
    // is listed.
    if (!filesStorage) Fail(E_POINTER);
    WriteFiles(files, record, ListSavedFiles(files, record), filesStorage, sink);
  });
}

HRESULT WriteBaseStorage(platform::FileSystem& files, const BaseRecord& record, IStorage* root,
                         IZexEDProgress* sink) {
  return RunStorageWork([&] {
    if (!root) Fail(E_POINTER);
    WriteStorage(files, record, ListSavedFiles(files, record), root, sink);
  });
}

// The order matters: creating the file replaces one of the same name, so the path and the names
// are tested first, and a save refused for them leaves an existing archive alone.
HRESULT WriteBaseArchive(platform::FileSystem& files, const BaseRecord& record, const std::string& path,
                         IZexEDProgress* sink) {
  return RunStorageWork([&] {
    // Without a name the platform would make a temporary file.
    if (path.empty()) Fail(STG_E_INVALIDNAME);
    const SavedFiles listed = ListSavedFiles(files, record);
    Check(CheckListedNames(record, listed, nullptr));
    // Called only for its throw; the converted path is dropped.
    WidePath(path);  // a path without a form in the code page fails here
    ComPtr<IStorage> root;
    Check(platform::CreateWholeCompoundFile(path, kCreateMode, root.Put()));
    if (!root) Fail(E_FAIL);
    // After a stop this returns normally and the commit below still runs, so the archive keeps the
    // description and the files finished so far.
    WriteStorage(files, record, listed, root.Get(), sink);
    // The directory and tables are written here, once, and reach the disk
    // with the streams' bytes; a failure to write them is the save's.
    Check(root->Commit(STGC_DEFAULT));
  });
}

}  // namespace zx::storage
