// The file-system operations of the component, in the shape of the ANSI
// calls: CreateDirectoryA, RemoveDirectoryA, DeleteFileA, CopyFileA, listing a
// folder with a wildcard pattern, and reading and writing a file.
//
// Paths are Windows paths on both builds (drive letter, backslashes). The
// Linux build maps C: to the platform root's drive_c and Z: to "/", and
// matches listing patterns without regard to case, as Windows does.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::platform {

struct FolderEntry {
  std::string name;      // as the file system spells it
  std::string fullPath;  // the listed folder, a backslash, the name
  bool isFolder = false;
  // A symbolic link or junction (a reparse point on Windows): isFolder tells
  // what it leads to, and whoever deletes trees must not walk through it.
  bool isLink = false;
};

class FileReader {
 public:
  virtual ~FileReader() = default;
  virtual std::uint64_t Length() const = 0;
  // Reads up to size bytes; false on a read error. *done is 0 at the end.
  virtual bool Read(void* buffer, std::size_t size, std::size_t* done) = 0;
};

class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual bool Write(const void* buffer, std::size_t size) = 0;
  // Sets the file's length to the current position and closes it.
  virtual bool Finish() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Each returns true on success and leaves the Win32 status in LastError().
  virtual bool MakeFolder(const std::string& path) = 0;
  virtual bool RemoveFolder(const std::string& path) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  virtual bool CopyOneFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
  // Moves a file or a folder with everything in it to a new path on the same
  // drive, as MoveFileA does: an existing target is refused
  // (ERROR_ALREADY_EXISTS), a link moves as itself.
  virtual bool MoveEntry(const std::string& from, const std::string& to) = 0;
  // The entries matching the pattern ("C:\B\*.*", "C:\S\er\flex.*"), "." and
  // ".." included where the platform lists them. A missing folder gives none.
  virtual std::vector<FolderEntry> ListFolder(const std::string& pattern) = 0;
  // Opened for reading from the start; other openers may only read.
  virtual std::unique_ptr<FileReader> OpenRead(const std::string& path) = 0;
  // Created or replaced, opened for writing exclusively.
  virtual std::unique_ptr<FileWriter> OpenWrite(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual DWORD LastError() const = 0;
};

FileSystem& SystemFileSystem();

// Holds back, while it lives, the syncs that make the new entries of
// folders durable (a folder made, a file created or moved in), for the file
// calls of this thread, and makes them at Flush: one sync per folder however
// many entries it got. The bytes of the files written through OpenWrite
// meanwhile reach the disk at Flush too, before the folders' syncs, with one
// sync of each file system that holds them. Work that makes many entries
// and then names them in the registry flushes before it writes the
// registry. Batches nest: Flush syncs everything held on the thread, and the
// outermost batch syncs what is left when it ends. Windows keeps its own
// order of the folders' new entries; there the files written in a batch are
// flushed at Flush, or a group of them earlier, each by its path after it is
// closed, several side by side (a failed flush fails Flush, and also the
// Finish that began its group). A file written in a batch is therefore not
// moved before Flush.
class SyncBatch {
 public:
  SyncBatch();
  SyncBatch(const SyncBatch&) = delete;
  SyncBatch& operator=(const SyncBatch&) = delete;
  // Flushes what is still held.
  ~SyncBatch();
  // Syncs every folder held so far, the deepest first; false when a sync
  // failed (the entries may not be on the disk), with the status in the
  // file layer's LastError.
  bool Flush();
};

// The path the operating system uses for a Windows path: itself on Windows,
// the mapped POSIX path on Linux ("C:\a\b" -> "<root>/drive_c/a/b").
std::string NativePath(const std::string& windowsPath);

}  // namespace zx::platform
