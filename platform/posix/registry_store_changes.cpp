#include "platform/posix/registry_store_changes.h"

#include <atomic>
#include <cstring>

namespace zx::platform::registry_store {
namespace {

constexpr int kRegionSize = 32768;    // the wal-index is mapped in regions of this size
constexpr std::size_t kCountAt = 8;   // the commit counter within a header
constexpr std::size_t kInitAt = 12;   // non-zero once the header is valid

// Region 0 of the connection's own mapping of the wal-index, or null.
volatile unsigned char* Region(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return nullptr;
  const sqlite3_io_methods* methods = file->pMethods;
  if (methods->iVersion < 2 || !methods->xShmMap) return nullptr;
  void volatile* region = nullptr;
  if (methods->xShmMap(file, 0, kRegionSize, 0, &region) != SQLITE_OK) return nullptr;
  return static_cast<volatile unsigned char*>(region);
}

void Copy(const volatile unsigned char* from, unsigned char* to, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
}

}  // namespace

std::uint32_t WalHeader::CommitCount() const {
  std::uint32_t count = 0;
  std::memcpy(&count, bytes.data() + kCountAt, sizeof count);  // native order, as the library writes it
  return count;
}

void ChangeWatch::Attach(sqlite3* db) {
  db_ = nullptr;
  if (sqlite3_db_readonly(db, "main") != 0) return;
  WalHeader probe;
  db_ = db;
  if (!Read(&probe)) db_ = nullptr;
}

bool ChangeWatch::Read(WalHeader* header) const {
  if (!db_) return false;
  // Asked for on every read: the mapping belongs to the connection.
  const volatile unsigned char* region = Region(db_);
  if (!region) return false;
  // A committer writes the second copy, then the first; the two read in the
  // other order agree only when no rewrite was under way.
  WalHeader second;
  Copy(region, header->bytes.data(), header->bytes.size());
  std::atomic_thread_fence(std::memory_order_acquire);
  Copy(region + header->bytes.size(), second.bytes.data(), second.bytes.size());
  return *header == second && header->bytes[kInitAt] != 0;
}

}  // namespace zx::platform::registry_store
