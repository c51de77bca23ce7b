#include "platform/posix/registry_store.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/posix/registry_store_names.h"

namespace zx::platform::registry_store {
namespace {

constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  fold BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, fold);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  fold BLOB NOT NULL,"
    "  name BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, X'', X'');";

LONG Status(int code) { return StatusFromSqlite(code); }

}  // namespace

LONG RegistryStore::Open(const std::string& path, std::unique_ptr<RegistryStore>* store) {
  store->reset();
  std::unique_ptr<RegistryStore> opened(new RegistryStore());
  const LONG status = opened->Initialise(path);
  if (status != ERROR_SUCCESS) return status;
  *store = std::move(opened);
  return ERROR_SUCCESS;
}

LONG RegistryStore::Initialise(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  int code = db_.Open(path);
  if (code != SQLITE_OK) return Status(code);
  sqlite3_busy_timeout(db_.Handle(), kBusyTimeoutMs);
  // Switching the journal needs the file to itself; another process opening
  // the same new store at the same moment makes it busy for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while ((code = db_.Execute("PRAGMA journal_mode=WAL")) == SQLITE_BUSY &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (code != SQLITE_OK && code != SQLITE_READONLY) return Status(code);
  code = db_.Execute("PRAGMA synchronous=FULL");
  if (code != SQLITE_OK) return Status(code);
  WriteTransaction transaction(db_);
  code = transaction.Begin();
  if (code == SQLITE_READONLY) return ERROR_SUCCESS;  // a read-only store made by someone else
  if (code != SQLITE_OK) return Status(code);
  code = db_.Execute(kSchema);
  if (code != SQLITE_OK) return Status(code);
  return Status(transaction.Commit());
}

LONG RegistryStore::DataVersion(std::uint64_t* version) {
  Run run(db_, "PRAGMA data_version");
  const int code = run.Step();
  if (code != SQLITE_ROW) return Status(code == SQLITE_DONE ? SQLITE_ERROR : code);
  *version = static_cast<std::uint64_t>(run.Integer(0));
  return ERROR_SUCCESS;
}

std::uint64_t RegistryStore::LocalVersion(KeyId key) const {
  const auto found = localVersions_.find(key);
  return found == localVersions_.end() ? 0 : found->second;
}

void RegistryStore::Touch(KeyId key) { localVersions_[key] = ++changes_; }

LONG RegistryStore::KeyExists(KeyId key, bool* exists) {
  Run run(db_, "SELECT 1 FROM keys WHERE id = ?1");
  const int code = run.Bind(1, key).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *exists = code == SQLITE_ROW;
  return ERROR_SUCCESS;
}

LONG RegistryStore::FindChild(KeyId parent, const std::string& name, KeyId* child, bool* found) {
  Run run(db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  const int code = run.Bind(1, parent).Bind(2, FoldName(name)).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *found = code == SQLITE_ROW;
  if (*found) *child = run.Integer(0);
  return ERROR_SUCCESS;
}

LONG RegistryStore::FindKey(KeyId from, const std::vector<std::string>& parts, KeyId* found) {
  KeyId current = from;
  for (const std::string& part : parts) {
    bool exists = false;
    const LONG status = FindChild(current, part, &current, &exists);
    if (status != ERROR_SUCCESS) return status;
    if (!exists) return ERROR_FILE_NOT_FOUND;
  }
  *found = current;
  return ERROR_SUCCESS;
}

LONG RegistryStore::CreateKey(KeyId from, const std::vector<std::string>& parts, KeyId* key, bool* created) {
  WriteTransaction transaction(db_);
  int code = transaction.Begin();
  if (code != SQLITE_OK) return Status(code);
  bool exists = false;
  LONG status = KeyExists(from, &exists);
  if (status != ERROR_SUCCESS) return status;
  if (!exists) return ERROR_KEY_DELETED;
  std::vector<KeyId> grown;  // keys that received a new subkey
  KeyId current = from;
  bool madeLast = false;
  for (const std::string& part : parts) {
    KeyId child = 0;
    status = FindChild(current, part, &child, &exists);
    if (status != ERROR_SUCCESS) return status;
    madeLast = !exists;
    if (!exists) {
      Run insert(db_, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
      code = insert.Bind(1, current).Bind(2, part).Bind(3, FoldName(part)).Step();
      if (code != SQLITE_DONE) return Status(code);
      child = sqlite3_last_insert_rowid(db_.Handle());
      grown.push_back(current);
    }
    current = child;
  }
  code = transaction.Commit();
  if (code != SQLITE_OK) return Status(code);
  for (KeyId parent : grown) Touch(parent);
  *key = current;
  *created = madeLast;
  return ERROR_SUCCESS;
}

LONG RegistryStore::DeleteKey(KeyId from, const std::vector<std::string>& parts) {
  WriteTransaction transaction(db_);
  int code = transaction.Begin();
  if (code != SQLITE_OK) return Status(code);
  bool exists = false;
  LONG status = KeyExists(from, &exists);
  if (status != ERROR_SUCCESS) return status;
  if (!exists) return ERROR_KEY_DELETED;
  KeyId target = from;
  status = FindKey(from, parts, &target);
  if (status != ERROR_SUCCESS) return status;
  if (target == kRootKey) return ERROR_ACCESS_DENIED;
  {
    Run children(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    code = children.Bind(1, target).Step();
    if (code == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (code != SQLITE_DONE) return Status(code);
  }
  KeyId parent = 0;
  {
    Run find(db_, "SELECT parent FROM keys WHERE id = ?1");
    code = find.Bind(1, target).Step();
    if (code != SQLITE_ROW) return Status(code == SQLITE_DONE ? SQLITE_ERROR : code);
    parent = find.Integer(0);
  }
  {
    Run values(db_, "DELETE FROM vals WHERE key = ?1");
    code = values.Bind(1, target).Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  {
    Run key(db_, "DELETE FROM keys WHERE id = ?1");
    code = key.Bind(1, target).Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  code = transaction.Commit();
  if (code != SQLITE_OK) return Status(code);
  Touch(target);
  Touch(parent);
  return ERROR_SUCCESS;
}

LONG RegistryStore::Subkeys(KeyId key, std::vector<std::string>* names) {
  names->clear();
  Run run(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold");
  run.Bind(1, key);
  int code;
  while ((code = run.Step()) == SQLITE_ROW) names->push_back(run.Bytes(0));
  return code == SQLITE_DONE ? ERROR_SUCCESS : Status(code);
}

LONG RegistryStore::SubkeyAt(KeyId key, std::uint32_t index, std::string* name, bool* found) {
  Run run(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  const int code = run.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *found = code == SQLITE_ROW;
  if (*found) *name = run.Bytes(0);
  return ERROR_SUCCESS;
}

namespace {
StoredValue ValueOfRow(const Run& run) {
  StoredValue value;
  value.name = run.Bytes(0);
  value.type = static_cast<DWORD>(run.Integer(1));
  value.data = run.Bytes(2);
  return value;
}
}  // namespace

LONG RegistryStore::Values(KeyId key, std::vector<StoredValue>* values) {
  values->clear();
  Run run(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold");
  run.Bind(1, key);
  int code;
  while ((code = run.Step()) == SQLITE_ROW) values->push_back(ValueOfRow(run));
  return code == SQLITE_DONE ? ERROR_SUCCESS : Status(code);
}

LONG RegistryStore::ValueAt(KeyId key, std::uint32_t index, StoredValue* value, bool* found) {
  Run run(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
  const int code = run.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *found = code == SQLITE_ROW;
  if (*found) *value = ValueOfRow(run);
  return ERROR_SUCCESS;
}

LONG RegistryStore::GetValue(KeyId key, std::string_view name, StoredValue* value, bool* found) {
  Run run(db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
  const int code = run.Bind(1, key).Bind(2, FoldName(name)).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *found = code == SQLITE_ROW;
  if (*found) *value = ValueOfRow(run);
  return ERROR_SUCCESS;
}

LONG RegistryStore::SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data) {
  WriteTransaction transaction(db_);
  int code = transaction.Begin();
  if (code != SQLITE_OK) return Status(code);
  bool exists = false;
  const LONG status = KeyExists(key, &exists);
  if (status != ERROR_SUCCESS) return status;
  if (!exists) return ERROR_KEY_DELETED;
  {
    Run run(db_,
            "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    code = run.Bind(1, key).Bind(2, FoldName(name)).Bind(3, name).Bind(4, static_cast<std::int64_t>(type))
               .Bind(5, data)
               .Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  code = transaction.Commit();
  if (code != SQLITE_OK) return Status(code);
  Touch(key);
  return ERROR_SUCCESS;
}

LONG RegistryStore::DeleteValue(KeyId key, std::string_view name) {
  WriteTransaction transaction(db_);
  int code = transaction.Begin();
  if (code != SQLITE_OK) return Status(code);
  bool exists = false;
  const LONG status = KeyExists(key, &exists);
  if (status != ERROR_SUCCESS) return status;
  if (!exists) return ERROR_KEY_DELETED;
  {
    Run run(db_, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    code = run.Bind(1, key).Bind(2, FoldName(name)).Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  if (sqlite3_changes(db_.Handle()) == 0) return ERROR_FILE_NOT_FOUND;
  code = transaction.Commit();
  if (code != SQLITE_OK) return Status(code);
  Touch(key);
  return ERROR_SUCCESS;
}

}  // namespace zx::platform::registry_store
