/*
 * Inspects and adjusts a database file and its "-wal" and "-shm" companions through path-based
 * system calls, without going through SQLite. The functions share no state and need no order of
 * calls. What they learn from the disk holds only for the moment of the call, as another process
 * may change the files right after.
 */
#include "platform/posix/registry_store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

#include "platform/posix/owned_handles.h"

namespace zx::platform::registry_store {
namespace {

constexpr mode_t kPermissionBits = 0777;

std::int64_t Nanoseconds(const timespec& time) {
  // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give
  // 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

FileState StateOf(const std::string& path) {
  if (access(path.c_str(), R_OK) == 0) return FileState::kReadable;
  if (errno == ENOENT) return FileState::kMissing;
  return errno == EACCES ? FileState::kUnreadable : FileState::kReadable;
}

bool LogIsEmpty(const std::string& database) {
  struct stat log {};
  // Only a log known to be absent counts as empty; after any other stat failure it is taken to
  // hold something.
  if (stat((database + "-wal").c_str(), &log) != 0) return errno == ENOENT;
  return log.st_size == 0;
}

void MatchLogModes(const std::string& database) {
  struct stat databaseFile {};
  if (stat(database.c_str(), &databaseFile) != 0) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string path = database + suffix;
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) continue;
    // The mask drops the file type bits, so only permissions are compared: a 0600 log beside a
    // 0644 database becomes 0644.
    if ((file.st_mode & kPermissionBits) != (databaseFile.st_mode & kPermissionBits))
      chmod(path.c_str(), databaseFile.st_mode & kPermissionBits);  // not ours: left as it is
  }
}

FileSignature SignatureOf(const std::string& path) {
  FileSignature signature;
  struct stat file {};
  // A failed stat leaves size at -1, which no existing file has, so a file that appears or
  // vanishes changes the signature.
  if (stat(path.c_str(), &file) != 0) return signature;
  signature.device = static_cast<std::uint64_t>(file.st_dev);
  signature.inode = static_cast<std::uint64_t>(file.st_ino);
  signature.size = static_cast<std::int64_t>(file.st_size);
  signature.modified = Nanoseconds(file.st_mtim);
  signature.changed = Nanoseconds(file.st_ctim);
  return signature;
}

LONG StatusOfErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:  // a folder on the way that is a file, a failing device
      return ERROR_REGISTRY_IO_FAILED;
  }
}

void SyncFolder(const std::string& folder) {
  const Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.IsOpen()) fsync(opened.Get());
}

std::string FileUri(const std::string& path) {
  std::error_code failed;
  // Made absolute because a relative path's first part would be read as the URI's authority.
  std::string absolute = std::filesystem::absolute(path, failed).string();
  if (failed) absolute = path;
  // "file://" and an empty authority; every byte that could end the path or
  // start an escape is escaped.
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute) {
    // Unsigned, so that bytes from 0x80 up index kHex correctly below; a space (0x20) becomes %20.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '/' || byte == '.' || byte == '-' || byte == '_' || byte == '~';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

}  // namespace zx::platform::registry_store
