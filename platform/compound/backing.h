// Where a compound file's bytes live: a file held exclusively, or memory (for
// reading a given image, as the fuzz target does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::compound {

class Backing {
 public:
  virtual ~Backing() = default;
  // Reads up to size bytes at offset; answers the count read (short only at
  // the end). Raises STG_E_READFAULT on an error.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  // Writes all bytes or raises STG_E_WRITEFAULT / STG_E_MEDIUMFULL.
  virtual void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) = 0;
  virtual std::uint64_t Size() = 0;
  virtual void SetSize(std::uint64_t size) = 0;
  // Asks the system to put written bytes on the disk.
  virtual void Sync() = 0;
  // Hands every write made so far to the system, in the order made.
  virtual void Flush() {}
  // The file's native path (empty in memory), and the new one once the file
  // has been renamed.
  virtual std::string Path() const { return {}; }
  virtual void Renamed(const std::string&) {}
};

// A new empty file beside path, held exclusively, to be renamed over it with
// RenameFile. Not offered on Windows, where an open file cannot be renamed
// over another open one (E_NOTIMPL).
HRESULT CreateSideFile(const std::string& path, std::unique_ptr<Backing>* out);
// Moves from over to. The caller has synced the file's bytes first, so that
// the name never reaches the disk ahead of them.
bool RenameFile(const std::string& from, const std::string& to);
// Puts the folder holding path on the disk, with a rename made in it.
bool SyncFolderOf(const std::string& path);

// Gathers writes that follow on one another into larger ones (a growing
// stream written in small pieces); any other access first hands the gathered
// bytes on, so the system sees every write in the order it was made.
std::unique_ptr<Backing> GatheringBacking(std::unique_ptr<Backing> inner);
// Serves small reads of a file that only this opening changes from blocks
// read ahead (a file opened for reading, shared with readers only).
std::unique_ptr<Backing> ReadAheadBacking(std::unique_ptr<Backing> inner);

enum class Access { kRead, kReadWrite };
enum class Sharing { kExclusive, kDenyWrite };

// Opens an existing file (a native path, UTF-8) and takes its share lock.
// Answers S_OK, STG_E_FILENOTFOUND, STG_E_PATHNOTFOUND, STG_E_ACCESSDENIED
// or STG_E_SHAREVIOLATION.
HRESULT OpenFileBacking(const std::string& path, Access access, Sharing sharing, std::unique_ptr<Backing>* out);

// Writes image as a new file that replaces path in one step, and answers it
// open and locked for writing. A file that is open elsewhere is not replaced
// (E_FAIL, as the platform answers); failIfExists refuses any existing file
// (STG_E_FILEALREADYEXISTS).
HRESULT ReplaceFileBacking(const std::string& path, const std::vector<std::uint8_t>& image, bool failIfExists,
                           std::unique_ptr<Backing>* out);

std::unique_ptr<Backing> MemoryBacking(const void* data, std::size_t size);
// Opens a compound file held in any backing, as the root storage (tests wrap
// a backing to watch the writes).
HRESULT OpenBacking(std::unique_ptr<Backing> backing, bool writable, IStorage** out);
// Reads and writes image in place; the caller keeps it alive.
std::unique_ptr<Backing> WritableMemoryBacking(std::vector<std::uint8_t>* image);

}  // namespace zx::compound
