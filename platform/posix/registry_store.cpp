#include "platform/posix/registry_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/posix/owned_handles.h"
#include "platform/posix/registry_store_names.h"
#include "platform/registry.h"

namespace zx::platform::registry_store {
namespace {

constexpr int kBusyTimeoutMs = 10000;
// Cached name lookups kept at most; beyond it the cache starts again.
constexpr std::size_t kMaxCachedChildren = 1 << 16;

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

// A read of the schema: whether the database can be read at all.
constexpr const char* kProbe = "SELECT id FROM keys WHERE id = 1";
// How large a writer's log may stay between checkpoints; any limit also
// empties it when the last connection closes.
constexpr const char* kLogLimit = "PRAGMA journal_size_limit=8388608";

LONG Status(int code) { return StatusFromSqlite(code); }

// Gives a new database file its schema, in write-ahead-log mode, everything
// synced into the file itself when the connection closes.
LONG InitialiseFile(const std::string& path) {
  Connection fresh;
  int code = fresh.OpenNew(path);
  if (code == SQLITE_OK) code = fresh.Execute("PRAGMA synchronous=FULL");
  if (code == SQLITE_OK) code = fresh.Execute("PRAGMA journal_mode=WAL");
  if (code == SQLITE_OK) code = fresh.Execute(kSchema);
  if (code == SQLITE_OK) code = fresh.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  return Status(code);
}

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
  path_ = path;
  return OpenFile();
}

LONG RegistryStore::OpenFile() {
  readOnly_ = false;
  asItIs_ = false;
  missing_ = false;
  watch_ = ChangeWatch();
  // Every store file is made whole before it gets its name (MakeFile): an
  // empty one was cut short afterwards, as the library would read it as a
  // new, empty database.
  if (SignatureOf(path_).size == 0) return ERROR_REGISTRY_CORRUPT;
  const int code = db_.Open(path_);
  if (code != SQLITE_OK) return OpenFailed(code);
  sqlite3_busy_timeout(db_.Handle(), kBusyTimeoutMs);
  return db_.ReadOnly() ? InitialiseReader() : InitialiseWriter();
}

LONG RegistryStore::OpenFailed(int code) {
  switch (StateOf(path_)) {
    case FileState::kMissing:
      return OpenEmpty();
    case FileState::kUnreadable:
      return ERROR_ACCESS_DENIED;
    default:
      return Status(code);
  }
}

LONG RegistryStore::OpenEmpty() {
  opened_ = SignatureOf(path_);
  int code = db_.OpenInMemory();
  if (code != SQLITE_OK) return Status(code);
  code = db_.Execute(kSchema);
  if (code != SQLITE_OK) return Status(code);
  asItIs_ = true;
  missing_ = true;
  return ERROR_SUCCESS;
}

LONG RegistryStore::MakeFile() {
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) return StatusOfErrno(failed.value());
  // Made under a name of its own, then linked to the store's name, which
  // fails when another process has made the store meanwhile: that one is
  // used, and nobody ever sees a store file that is not whole.
  static std::atomic<unsigned> made{0};
  const std::string temporary = path_ + ".new-" + std::to_string(getpid()) + "-" + std::to_string(++made);
  Descriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file.IsOpen()) return StatusOfErrno(errno);
  file.Close();
  LONG status = InitialiseFile(temporary);
  if (status == ERROR_SUCCESS && link(temporary.c_str(), path_.c_str()) != 0 && errno != EEXIST)
    status = StatusOfErrno(errno);
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((temporary + suffix).c_str());
  if (status != ERROR_SUCCESS) return status;
  SyncFolder(folder.string());
  return OpenFile();
}

LONG RegistryStore::InitialiseWriter() {
  // Switching the journal needs the file to itself; another process opening
  // the same new store at the same moment makes it busy for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  int code;
  while ((code = db_.Execute("PRAGMA journal_mode=WAL")) == SQLITE_BUSY &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (code != SQLITE_OK && code != SQLITE_READONLY) return Status(code);
  // Users who may only read the store cannot make the log and the wal-index
  // themselves: they stay when the last writer closes, the log emptied.
  int persist = 1;
  sqlite3_file_control(db_.Handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  code = db_.Execute(kLogLimit);
  if (code != SQLITE_OK) return Status(code);
  code = db_.Execute("PRAGMA synchronous=FULL");
  if (code != SQLITE_OK) return Status(code);
  WriteTransaction transaction(db_);
  code = transaction.Begin();
  if (code == SQLITE_READONLY) {
    // A database file this user may write, beside a wal-index that user may
    // not.
    readOnly_ = true;
    return ERROR_SUCCESS;
  }
  if (code != SQLITE_OK) return Status(code);
  code = db_.Execute(kSchema);
  if (code != SQLITE_OK) return Status(code);
  code = transaction.Commit();
  if (code != SQLITE_OK) return Status(code);
  MatchLogModes(path_);
  watch_.Attach(db_.Handle());
  return ERROR_SUCCESS;
}

LONG RegistryStore::InitialiseReader() {
  readOnly_ = true;
  asItIs_ = false;
  // Through the log and the wal-index its writers left, shared with them.
  const int code = db_.Execute(kProbe);
  if (code == SQLITE_OK) return ERROR_SUCCESS;
  if (!LogIsEmpty(path_)) return Status(code);
  return OpenAsItIs();
}

LONG RegistryStore::OpenAsItIs() {
  // Taken first, so that a write while opening shows as a change later.
  opened_ = SignatureOf(path_);
  int code = db_.OpenImmutable(path_);
  if (code != SQLITE_OK) return Status(code);
  asItIs_ = true;
  code = db_.Execute(kProbe);
  return Status(code);
}

bool RegistryStore::ChangedUnderneath() const {
  // A writer's first commit fills the log; a writer that closed again has
  // written the database file; a missing one has been made.
  return !LogIsEmpty(path_) || SignatureOf(path_) != opened_;
}

LONG RegistryStore::Reopen() { return OpenFile(); }

LONG RegistryStore::Refresh() {
  if (asItIs_ && ChangedUnderneath()) reopen_ = true;
  if (reopen_) {
    const LONG status = Reopen();
    if (status != ERROR_SUCCESS) return status;
    reopen_ = false;
    NewEpoch();
  }
  if (asItIs_) return ERROR_SUCCESS;  // unchanged, as just checked
  if (watch_.Available()) {
    // The header is read before anything is cached under it, so a commit
    // that lands in between only makes the next call look again.
    WalHeader now;
    if (!watch_.Read(&now)) now = WalHeader();  // being rewritten: never equal to a settled header
    if (now != header_) {
      header_ = now;
      NewEpoch();
    }
    return ERROR_SUCCESS;
  }
  // A statement of its own: the version of the database for other
  // connections, which this connection's own commits leave alone.
  Run run(db_, "PRAGMA data_version");
  const int code = run.Step();
  if (code != SQLITE_ROW) return Status(code == SQLITE_DONE ? SQLITE_ERROR : code);
  const auto version = static_cast<std::uint64_t>(run.Integer(0));
  if (version != dataVersion_) {
    dataVersion_ = version;
    NewEpoch();
  }
  return ERROR_SUCCESS;
}

Freshness RegistryStore::FreshnessOf(KeyId key) const {
  const auto found = localVersions_.find(key);
  return Freshness{epoch_, found == localVersions_.end() ? 0 : found->second};
}

void RegistryStore::Touch(KeyId key) { localVersions_[key] = ++changes_; }

void RegistryStore::NewEpoch() {
  ++epoch_;
  children_.clear();
}

LONG RegistryStore::BeginWriteOn(KeyId key, WriteTransaction& transaction, WriteMark* mark) {
  if (missing_) {
    // The first write to a store nobody has made yet makes it.
    const LONG made = MakeFile();
    if (made != ERROR_SUCCESS) return made;
    NewEpoch();
  }
  const int code = BeginWrite(transaction, mark);
  if (code != SQLITE_OK) return Status(code);
  bool exists = false;
  const LONG status = KeyExists(key, &exists);
  if (status != ERROR_SUCCESS) return status;
  return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

int RegistryStore::BeginWrite(WriteTransaction& transaction, WriteMark* mark) {
  if (readOnly_) return SQLITE_READONLY;
  const int code = transaction.Begin();
  // Holding the write lock, nobody else can commit until ours is done.
  if (code == SQLITE_OK) mark->known = watch_.Read(&mark->before);
  return code;
}

int RegistryStore::EndWrite(WriteTransaction& transaction, const WriteMark& mark, bool changed) {
  const int code = transaction.Commit();
  if (code != SQLITE_OK || !mark.known) return code;
  // Our own commit is followed through the versions of the keys it touched;
  // the epoch stays unless someone else committed before it. Any commit
  // just after ours shows in the count and leaves it to the next call.
  WalHeader after;
  if (!watch_.Read(&after) || after.CommitCount() != mark.before.CommitCount() + (changed ? 1u : 0u)) return code;
  if (mark.before != header_) NewEpoch();
  header_ = after;
  return code;
}

LONG RegistryStore::KeyExists(KeyId key, bool* exists) {
  Run run(db_, "SELECT 1 FROM keys WHERE id = ?1");
  const int code = run.Bind(1, key).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *exists = code == SQLITE_ROW;
  return ERROR_SUCCESS;
}

LONG RegistryStore::FindChild(KeyId parent, std::string_view fold, KeyId* child, bool* found) {
  Run run(db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  const int code = run.Bind(1, parent).Bind(2, fold).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *found = code == SQLITE_ROW;
  if (*found) *child = run.Integer(0);
  return ERROR_SUCCESS;
}

LONG RegistryStore::Depth(KeyId key, std::size_t* depth) {
  Run run(db_,
          "WITH RECURSIVE up(id, depth) AS (SELECT ?1, 0 UNION ALL "
          "SELECT keys.parent, up.depth + 1 FROM keys JOIN up ON keys.id = up.id WHERE keys.parent != 0) "
          "SELECT max(depth) FROM up");
  const int code = run.Bind(1, key).Step();
  if (code != SQLITE_ROW) return Status(code);
  *depth = static_cast<std::size_t>(run.Integer(0));
  return ERROR_SUCCESS;
}

LONG RegistryStore::FindKey(KeyId from, const std::vector<std::string>& parts, KeyId* found,
                            FirstValuesRead* first) {
  // The names not cached are looked up under one lock, with the values the
  // caller will likely read next: a lock costs more than the rows.
  const bool readValues = first && first->limit > 0;
  ReadTransaction transaction(db_);
  bool begun = false;
  KeyId current = from;
  std::string lookup;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    lookup.assign(reinterpret_cast<const char*>(&current), sizeof current);
    lookup += FoldName(parts[i]);
    const Freshness freshness = FreshnessOf(current);
    auto cached = children_.find(lookup);
    if (cached == children_.end() || cached->second.freshness != freshness) {
      if (!begun && (readValues || i + 1 < parts.size())) {
        const int code = transaction.Begin();
        if (code != SQLITE_OK) return Status(code);
        begun = true;
      }
      CachedChild child;
      child.freshness = freshness;
      const LONG status =
          FindChild(current, std::string_view(lookup).substr(sizeof current), &child.child, &child.found);
      if (status != ERROR_SUCCESS) return status;
      if (children_.size() >= kMaxCachedChildren) children_.clear();
      cached = children_.insert_or_assign(std::move(lookup), child).first;
    }
    if (!cached->second.found) return ERROR_FILE_NOT_FOUND;
    current = cached->second.child;
  }
  if (begun && readValues) {
    bool exists = false;
    const LONG status = FirstValues(current, first->limit, &first->values, &first->complete, &exists);
    if (status != ERROR_SUCCESS) return status;
    first->read = exists;
  }
  *found = current;
  return ERROR_SUCCESS;
}

LONG RegistryStore::CreateKey(KeyId from, const std::vector<std::string>& parts, KeyId* key, bool* created) {
  if (readOnly_) {
    *created = false;
    const LONG status = FindKey(from, parts, key);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : status;
  }
  WriteTransaction transaction(db_);
  WriteMark mark;
  LONG status = BeginWriteOn(from, transaction, &mark);
  if (status != ERROR_SUCCESS) return status;
  int code = SQLITE_OK;
  bool exists = false;
  std::vector<KeyId> grown;  // keys that received a new subkey
  KeyId current = from;
  bool madeLast = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    KeyId child = 0;
    const std::string fold = FoldName(part);
    status = FindChild(current, fold, &child, &exists);
    if (status != ERROR_SUCCESS) return status;
    madeLast = !exists;
    if (!exists && grown.empty()) {
      // The first level made: would the last one lie too deep?
      std::size_t depth = 0;
      status = Depth(current, &depth);
      if (status != ERROR_SUCCESS) return status;
      if (depth + (parts.size() - i) > platform::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    }
    if (!exists) {
      Run insert(db_, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
      code = insert.Bind(1, current).Bind(2, part).Bind(3, fold).Step();
      if (code != SQLITE_DONE) return Status(code);
      child = sqlite3_last_insert_rowid(db_.Handle());
      grown.push_back(current);
    }
    current = child;
  }
  code = EndWrite(transaction, mark, !grown.empty());
  if (code != SQLITE_OK) return Status(code);
  for (KeyId parent : grown) Touch(parent);
  *key = current;
  *created = madeLast;
  return ERROR_SUCCESS;
}

LONG RegistryStore::DeleteKey(KeyId from, const std::vector<std::string>& parts) {
  return DeleteKeys(from, parts, false);
}

LONG RegistryStore::DeleteTree(KeyId from, const std::vector<std::string>& parts) {
  return DeleteKeys(from, parts, true);
}

LONG RegistryStore::DeleteKeys(KeyId from, const std::vector<std::string>& parts, bool wholeTree) {
  if (readOnly_ || missing_) {
    KeyId target = from;
    const LONG status = FindKey(from, parts, &target);
    return status == ERROR_SUCCESS ? ERROR_ACCESS_DENIED : status;
  }
  WriteTransaction transaction(db_);
  WriteMark mark;
  LONG status = BeginWriteOn(from, transaction, &mark);
  if (status != ERROR_SUCCESS) return status;
  int code = SQLITE_OK;
  // Looked up afresh: what the cache holds may be older than this lock.
  bool exists = false;
  KeyId target = from;
  for (const std::string& part : parts) {
    status = FindChild(target, FoldName(part), &target, &exists);
    if (status != ERROR_SUCCESS) return status;
    if (!exists) return ERROR_FILE_NOT_FOUND;
  }
  if (target == kRootKey) return ERROR_ACCESS_DENIED;
  if (!wholeTree) {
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
  // Every key that goes, the top one included, found before anything goes.
  std::vector<KeyId> keys = {target};
  if (wholeTree) {
    keys.clear();
    Run below(db_,
              "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
              "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) SELECT id FROM tree");
    below.Bind(1, target);
    while ((code = below.Step()) == SQLITE_ROW) keys.push_back(below.Integer(0));
    if (code != SQLITE_DONE) return Status(code);
  }
  for (const KeyId key : keys) {
    Run values(db_, "DELETE FROM vals WHERE key = ?1");
    code = values.Bind(1, key).Step();
    if (code != SQLITE_DONE) return Status(code);
    Run row(db_, "DELETE FROM keys WHERE id = ?1");
    code = row.Bind(1, key).Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  code = EndWrite(transaction, mark, true);
  if (code != SQLITE_OK) return Status(code);
  for (const KeyId key : keys) Touch(key);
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

LONG RegistryStore::FirstSubkeys(KeyId key, std::size_t limit, std::vector<std::string>* names, bool* complete) {
  names->clear();
  Run run(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT ?2");
  run.Bind(1, key).Bind(2, static_cast<std::int64_t>(limit + 1));
  int code;
  while ((code = run.Step()) == SQLITE_ROW) names->push_back(run.Bytes(0));
  if (code != SQLITE_DONE) return Status(code);
  *complete = names->size() <= limit;
  if (!*complete) names->pop_back();
  return ERROR_SUCCESS;
}

namespace {
// From the columns fold, name, type, data.
StoredValue ValueOfRow(const Run& run) {
  StoredValue value;
  value.fold = run.Bytes(0);
  value.name = run.Bytes(1);
  value.type = static_cast<DWORD>(run.Integer(2));
  value.data = run.Bytes(3);
  return value;
}
}  // namespace

LONG RegistryStore::Values(KeyId key, std::vector<StoredValue>* values) {
  values->clear();
  Run run(db_, "SELECT fold, name, type, data FROM vals WHERE key = ?1 ORDER BY fold");
  run.Bind(1, key);
  int code;
  while ((code = run.Step()) == SQLITE_ROW) values->push_back(ValueOfRow(run));
  return code == SQLITE_DONE ? ERROR_SUCCESS : Status(code);
}

LONG RegistryStore::FirstValues(KeyId key, std::size_t limit, std::vector<StoredValue>* values, bool* complete,
                                bool* exists) {
  values->clear();
  // One row with no value for a key without values, none for a missing key.
  Run run(db_,
          "SELECT v.fold, v.name, v.type, v.data FROM keys AS k LEFT JOIN vals AS v ON v.key = k.id "
          "WHERE k.id = ?1 ORDER BY v.fold LIMIT ?2");
  run.Bind(1, key).Bind(2, static_cast<std::int64_t>(limit + 1));
  *exists = false;
  int code;
  while ((code = run.Step()) == SQLITE_ROW) {
    *exists = true;
    if (run.IsNull(0)) break;
    values->push_back(ValueOfRow(run));
  }
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *complete = values->size() <= limit;
  if (!*complete) values->pop_back();
  return ERROR_SUCCESS;
}

LONG RegistryStore::GetValue(KeyId key, std::string_view name, StoredValue* value, bool* found) {
  Run run(db_, "SELECT fold, name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
  const int code = run.Bind(1, key).Bind(2, FoldName(name)).Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) return Status(code);
  *found = code == SQLITE_ROW;
  if (*found) *value = ValueOfRow(run);
  return ERROR_SUCCESS;
}

LONG RegistryStore::SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data) {
  WriteTransaction transaction(db_);
  WriteMark mark;
  LONG status = BeginWriteOn(key, transaction, &mark);
  if (status != ERROR_SUCCESS) return status;
  int code = SQLITE_OK;
  {
    Run run(db_,
            "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    code = run.Bind(1, key).Bind(2, FoldName(name)).Bind(3, name).Bind(4, static_cast<std::int64_t>(type))
               .Bind(5, data)
               .Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  code = EndWrite(transaction, mark, true);
  if (code != SQLITE_OK) return Status(code);
  Touch(key);
  return ERROR_SUCCESS;
}

LONG RegistryStore::DeleteValue(KeyId key, std::string_view name) {
  if (missing_) return ERROR_FILE_NOT_FOUND;  // nothing to delete, and no store to make for it
  WriteTransaction transaction(db_);
  WriteMark mark;
  LONG status = BeginWriteOn(key, transaction, &mark);
  if (status != ERROR_SUCCESS) return status;
  int code = SQLITE_OK;
  {
    Run run(db_, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    code = run.Bind(1, key).Bind(2, FoldName(name)).Step();
    if (code != SQLITE_DONE) return Status(code);
  }
  if (sqlite3_changes(db_.Handle()) == 0) return ERROR_FILE_NOT_FOUND;
  code = EndWrite(transaction, mark, true);
  if (code != SQLITE_OK) return Status(code);
  Touch(key);
  return ERROR_SUCCESS;
}

}  // namespace zx::platform::registry_store
