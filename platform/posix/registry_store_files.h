// The files a store's database shares with its write-ahead log: the log
// ("-wal") and the wal-index ("-shm") beside it. A user who may only read the
// store cannot make them, so the writers keep them in place and readable by
// whoever may read the database.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"

namespace zx::platform::registry_store {

enum class FileState { kMissing, kUnreadable, kReadable };
// kReadable also when it cannot be told.
FileState StateOf(const std::string& path);

// Whether the log of the database holds nothing: missing or empty, so that
// the database file alone holds everything committed.
bool LogIsEmpty(const std::string& database);

// Gives the log and the wal-index the database's permission bits, where this
// user may (a store made private and opened up later keeps them otherwise).
void MatchLogModes(const std::string& database);

// What tells that a file was replaced or written: equal signatures mean it
// was not, as far as the file system can tell.
struct FileSignature {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // nanoseconds, of the inode
  bool operator==(const FileSignature&) const = default;
};

FileSignature SignatureOf(const std::string& path);

// What a failed file call's errno stands for as a registry status.
LONG StatusOfErrno(int error);

// Makes the names of files just made in the folder durable.
void SyncFolder(const std::string& folder);

// An SQLite URI naming a file, for the open options only a URI can give.
std::string FileUri(const std::string& path);

}  // namespace zx::platform::registry_store
