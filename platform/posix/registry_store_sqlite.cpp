/*
 * Wraps SQLite's C calls so that destructors release statements, transactions and the connection.
 * A connection compiles a text once and keeps the statement; a run borrows it, binds, steps and
 * reads columns, then leaves it reset for the next run. Runs and transactions refer to the
 * connection, so they must end before it closes. Failures stay SQLite codes until StatusFromSqlite
 * maps them.
 */
#include "platform/posix/registry_store_sqlite.h"

#include "platform/posix/registry_store_files.h"

namespace zx::platform::registry_store {

LONG StatusFromSqlite(int code) {
  // The low byte is the primary code: an extended 266 (10 + 256) is judged as 10, SQLITE_IOERR,
  // and reaches the default.
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return ERROR_REGISTRY_CORRUPT;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

Connection::~Connection() { Close(); }

void Connection::Close() {
  // Finalized first, since sqlite3_close_v2 keeps a connection alive while statements remain.
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  statements_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Connection::OpenWith(const std::string& name, int flags) {
  Close();
  // Without SQLite's own mutex, two threads must not use the connection at once.
  const int code = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still leaves a handle that needs closing.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return code;
  }
  sqlite3_extended_result_codes(db_, 0);
  return SQLITE_OK;
}

int Connection::Open(const std::string& path) {
  // The library itself falls back to reading a file this user may not write.
  return OpenWith(path, SQLITE_OPEN_READWRITE);
}

int Connection::OpenNew(const std::string& path) { return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

int Connection::OpenImmutable(const std::string& path) {
  return OpenWith(FileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

int Connection::OpenInMemory() { return OpenWith(":memory:", SQLITE_OPEN_READWRITE); }

bool Connection::ReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

int Connection::Execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

sqlite3_stmt* Connection::Prepared(const char* sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  statements_.emplace(sql, stmt);
  return stmt;
}

Run::~Run() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Run& Run::Bind(int index, std::int64_t value) {
  // The first bind error is kept and returned by Step, so binds can be chained unchecked.
  if (stmt_ && bindError_ == SQLITE_OK) bindError_ = sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Run& Run::Bind(int index, std::string_view bytes) {
  // A null pointer would bind NULL; an empty blob needs a real address.
  static const char empty = 0;
  if (stmt_ && bindError_ == SQLITE_OK)
    bindError_ = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                                     SQLITE_TRANSIENT);
  return *this;
}

int Run::Step() {
  if (!stmt_) return SQLITE_ERROR;
  if (bindError_ != SQLITE_OK) return bindError_;
  return sqlite3_step(stmt_);
}

std::int64_t Run::Integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Run::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Run::Bytes(int column) const {
  // The blob is fetched before its size, because a conversion may change the length. NULL and an
  // empty blob both come back as an empty string; IsNull tells them apart.
  const void* data = sqlite3_column_blob(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  if (!data || size <= 0) return std::string();
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

ReadTransaction::~ReadTransaction() {
  if (!open_) return;
  Run end(connection_, "COMMIT");
  end.Step();
}

int ReadTransaction::Begin() {
  // A plain BEGIN is deferred: the snapshot starts with the first read after it.
  Run begin(connection_, "BEGIN");
  const int code = begin.Step();
  // BEGIN returns no rows, so success is SQLITE_DONE, handed on as SQLITE_OK.
  open_ = code == SQLITE_DONE;
  return open_ ? SQLITE_OK : code;
}

WriteTransaction::~WriteTransaction() {
  if (open_) connection_.Execute("ROLLBACK");
}

int WriteTransaction::Begin() {
  // IMMEDIATE takes the write lock now, so a competing writer shows up here and not at a later
  // write.
  const int code = connection_.Execute("BEGIN IMMEDIATE");
  open_ = code == SQLITE_OK;
  return code;
}

int WriteTransaction::Commit() {
  const int code = connection_.Execute("COMMIT");
  // After a failed commit the flag stays set, so the destructor rolls back.
  if (code == SQLITE_OK) open_ = false;
  return code;
}

}  // namespace zx::platform::registry_store
