// Telling cheaply whether any connection has committed to a store since a
// moment of our choosing. Every read statement costs a read transaction,
// and taking and dropping its lock (two system calls) is most of what a
// registry call costs. In write-ahead-log mode every commit rewrites the
// header of the shared wal-index, whose layout is fixed because connections
// of different library versions share it; reading that header without any
// lock, as the library itself first does when a read begins, says whether
// anything was committed since the header was last read.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>

namespace zx::platform::registry_store {

// The wal-index header as last committed: equal headers mean no commit
// happened between the two readings.
struct WalHeader {
  std::array<unsigned char, 48> bytes{};
  // Goes up by one with every commit (never for a checkpoint or a restart).
  std::uint32_t CommitCount() const;
  bool operator==(const WalHeader&) const = default;
};

class ChangeWatch {
 public:
  // Watches the main database of a connection that is already in
  // write-ahead-log mode and has read once. Without such a connection (a
  // store that may only be read keeps its wal-index elsewhere) Read fails
  // and the caller must ask the database.
  void Attach(sqlite3* db);
  bool Available() const { return db_ != nullptr; }
  // False when unavailable or when a commit is rewriting the header now.
  bool Read(WalHeader* header) const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace zx::platform::registry_store
