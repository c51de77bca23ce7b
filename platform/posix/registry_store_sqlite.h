// The few SQLite pieces the registry store needs, as RAII holders: a
// connection, prepared statements kept for the connection's life, and one
// run of a statement that resets it whatever happens.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/com.h"

namespace zx::platform::registry_store {

// The Win32 status that stands for an SQLite result code.
LONG StatusFromSqlite(int code);

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens an existing file read-write, falling back to read-only.
  int Open(const std::string& path);
  // Opens the file read-write, creating it when missing.
  int OpenNew(const std::string& path);
  // Opens the file to be read as a database nothing else changes: without
  // locks, the log or the wal-index.
  int OpenImmutable(const std::string& path);
  // An empty database of this connection's own.
  int OpenInMemory();
  // Whether the connection may write (known once it is open).
  bool ReadOnly() const;
  void Close();
  // Runs statements without results (may hold several).
  int Execute(const char* sql);
  // The statement for this text, prepared once. Null if it does not compile.
  sqlite3_stmt* Prepared(const char* sql);
  sqlite3* Handle() const { return db_; }

 private:
  int OpenWith(const std::string& name, int flags);

  sqlite3* db_ = nullptr;
  // Keyed by the text's address: every caller passes a string literal.
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One run of a prepared statement; reset and unbound when it ends.
class Run {
 public:
  Run(Connection& connection, const char* sql) : stmt_(connection.Prepared(sql)) {}
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool Ready() const { return stmt_ != nullptr; }
  Run& Bind(int index, std::int64_t value);
  Run& Bind(int index, std::string_view bytes);  // as a blob, never NULL
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  std::int64_t Integer(int column) const;
  bool IsNull(int column) const;
  std::string Bytes(int column) const;

 private:
  sqlite3_stmt* stmt_;
  int bindError_ = SQLITE_OK;
};

// A read transaction over several statements: one lock for all of them,
// and one snapshot. Ended when it goes.
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& connection) : connection_(connection) {}
  ~ReadTransaction();
  int Begin();

 private:
  Connection& connection_;
  bool open_ = false;
};

// An immediate write transaction, rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& connection) : connection_(connection) {}
  ~WriteTransaction();
  int Begin();
  int Commit();

 private:
  Connection& connection_;
  bool open_ = false;
};

}  // namespace zx::platform::registry_store
