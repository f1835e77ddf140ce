/*
 * Stores a registry hive in an SQLite database: a tree of keys, their values and a log of changes.
 * Callers work through Ops, whose methods run the prepared statements and take no lock themselves;
 * a Batch holds the mutex and one transaction around them. Every edit also logs a row and sets
 * changed_, and Commit then writes the notify file to wake watchers. Those watchers compare log
 * sequences, so the log's numbering matters as much as its rows.
 */
#include "platform/registry/hive.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"
#include "platform/fs/suite_paths.h"
#include "platform/sys/time.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

// SQLite passes lengths in bytes and text without a terminator, so 6 bytes are 3 UTF-16 units.
int CompareNames(void*, int a_bytes, const void* a, int b_bytes, const void* b) {
  return CompareIgnoreCase(
      {static_cast<const char16_t*>(a), static_cast<std::size_t>(a_bytes) / sizeof(char16_t)},
      {static_cast<const char16_t*>(b), static_cast<std::size_t>(b_bytes) / sizeof(char16_t)});
}

// Makes the hive's folder and files private to this user before SQLite opens
// it: SQLite gives the -wal and -shm files it creates the database file's
// mode, and those an earlier version left wider are tightened here.
const fs::path& WithFolder(const fs::path& file) {
  CreatePrivateFolders(file.parent_path());
  MakePrivate(file.parent_path());
  // Creates the database file empty if it is missing, which SQLite accepts as a new database; the
  // descriptor closes on return.
  UniqueFd fd(OpenPrivateFile(file, O_CREAT));
  for (const char* companion : {"-wal", "-shm"}) MakePrivate(fs::path(file).concat(companion));
  return file;
}

int OpenNotifyFile(const fs::path& path) {
  try {
    return OpenPrivateFile(path, O_CREAT);
  } catch (const fs::filesystem_error&) {
    return -1;  // watchers then rely on their slow poll
  }
}

// AUTOINCREMENT keeps ids from being reused, so the id of a deleted key never comes to mean
// another key, and log sequences keep rising after old rows are pruned. The regname collation on
// the names makes both lookups and the UNIQUE rules follow CompareNames.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE regname,
  mtime INTEGER NOT NULL,
  UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name TEXT NOT NULL COLLATE regname,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, name));
CREATE TABLE IF NOT EXISTS changes(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  path TEXT NOT NULL,
  kind INTEGER NOT NULL);
)sql";

}  // namespace

// Watchers compare paths unit by unit, so a path must be folded here before it is logged or
// watched.
std::u16string FoldKeyPath(std::u16string_view path) {
  return ToUpper(path);
}

// Prepared once for the hive's life, which needs the tables and the collation to exist first.
// Subkeys are listed by name but values by id, in order of creation; an upsert keeps the row, so a
// value set again keeps its place and its first spelling.
struct Hive::Statements {
  explicit Statements(const SqliteDb& db)
      : find_child(db, "SELECT id FROM keys WHERE parent=?1 AND name=?2"),
        key_exists(db, "SELECT mtime FROM keys WHERE id=?1"),
        insert_key(db, "INSERT INTO keys(parent,name,mtime) VALUES(?1,?2,?3)"),
        touch_key(db, "UPDATE keys SET mtime=?2 WHERE id=?1"),
        get_value(db, "SELECT name,type,data FROM vals WHERE key=?1 AND name=?2"),
        set_value(db,
                  "INSERT INTO vals(key,name,type,data) VALUES(?1,?2,?3,?4) "
                  "ON CONFLICT(key,name) DO UPDATE SET type=excluded.type, data=excluded.data"),
        delete_value(db, "DELETE FROM vals WHERE key=?1 AND name=?2"),
        subkey_at(db,
                  "SELECT id,name,mtime FROM keys WHERE parent=?1 ORDER BY name LIMIT 1 OFFSET ?2"),
        value_at(db, "SELECT name,type,data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2"),
        subkeys(db, "SELECT id,name,mtime FROM keys WHERE parent=?1 ORDER BY name"),
        values(db, "SELECT name,type,data FROM vals WHERE key=?1 ORDER BY id"),
        delete_tree_values(db,
                           "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL "
                           "SELECT k.id FROM keys k JOIN t ON k.parent=t.id) "
                           "DELETE FROM vals WHERE key IN t"),
        delete_tree_keys(db,
                         "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL "
                         "SELECT k.id FROM keys k JOIN t ON k.parent=t.id) "
                         "DELETE FROM keys WHERE id IN t"),
        log_change(db, "INSERT INTO changes(path,kind) VALUES(?1,?2)"),
        prune_changes(db, "DELETE FROM changes WHERE seq<=?1"),
        last_change(db, "SELECT seq FROM sqlite_sequence WHERE name='changes'"),
        first_change(db, "SELECT min(seq) FROM changes"),
        changes_since(db, "SELECT seq,path,kind FROM changes WHERE seq>?1 ORDER BY seq"),
        data_version(db, "PRAGMA data_version"),
        begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK") {}

  Statement find_child, key_exists, insert_key, touch_key, get_value, set_value, delete_value,
      subkey_at, value_at, subkeys, values, delete_tree_values, delete_tree_keys, log_change,
      prune_changes, last_change, first_change, changes_since, data_version, begin, commit,
      rollback;
};

Hive::Hive(const fs::path& file)
    : file_(file), notify_file_(fs::path(file).concat(".notify")), db_(WithFolder(file)) {
  // The collation belongs to the connection, not the file, so every opening registers it before
  // the schema or a statement uses it.
  int rc = sqlite3_create_collation_v2(db_.get(), "regname", SQLITE_UTF16_ALIGNED, nullptr,
                                       CompareNames, nullptr);
  if (rc != SQLITE_OK) db_.Throw(rc);
  // Another process may hold the write lock; calls wait up to 30 seconds for it before they fail
  // as busy.
  sqlite3_busy_timeout(db_.get(), 30000);
  // Text is kept as UTF-16 so that names reach the collation unconverted; the
  // encoding can only be chosen before the first table exists.
  db_.Exec("PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  // The write lock is taken at once, so two processes opening a new hive create its schema one
  // after the other.
  db_.Exec("BEGIN IMMEDIATE");
  try {
    db_.Exec(kSchema);
    // The root has id 1 and the parent 0, which no row has. On a later opening the row exists and
    // is left alone.
    db_.Exec("INSERT OR IGNORE INTO keys(id,parent,name,mtime) VALUES(1,0,'',0)");
    db_.Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  st_ = std::make_unique<Statements>(db_);
  notify_fd_ = OpenNotifyFile(notify_file_);
}

Hive::~Hive() {
  // Statements are finalized before the connection closes, because sqlite3_close refuses while any
  // remain.
  st_.reset();
  if (notify_fd_ >= 0) ::close(notify_fd_);
}

// The number means something only against an earlier one from this same connection, and it does
// not move for the connection's own commits.
std::int64_t Hive::DataVersion() {
  std::lock_guard lock(mutex_);
  Statement::Run run(st_->data_version);
  run.Step();
  return run.Int(0);
}

std::string Hive::CheckIntegrity() {
  std::lock_guard lock(mutex_);
  Statement check(db_, "PRAGMA integrity_check");
  Statement::Run run(check);
  std::string result;
  // A sound database gives the single row "ok"; otherwise the rows are joined into one message.
  while (run.Step()) {
    if (!result.empty()) result += "; ";
    result += ToUtf8(run.Text(0));
  }
  if (result != "ok") return result;
  // SQLite's own check knows nothing of the links between these tables. Two values without a key
  // and one key without a parent give "3 orphaned rows"; the root is left out because its parent 0
  // is no row.
  Statement orphans(
      db_,
      "SELECT (SELECT count(*) FROM vals WHERE key NOT IN (SELECT id FROM keys)) + "
      "(SELECT count(*) FROM keys WHERE id<>1 AND parent NOT IN (SELECT id FROM keys))");
  Statement::Run count(orphans);
  count.Step();
  if (count.Int(0) != 0) return std::to_string(count.Int(0)) + " orphaned rows";
  return result;
}

// The lock comes before the transaction, since the connection has only one at a time. in_batch_ is
// set after Begin, so a failed Begin leaves nothing to roll back.
Hive::Batch::Batch(Hive& hive) : hive_(hive), lock_(hive.mutex_) {
  hive_.Begin();
  hive_.in_batch_ = true;
}

// A batch left without Commit, by an exception or an early return, is undone here while the lock
// is still held.
Hive::Batch::~Batch() {
  if (!hive_.in_batch_) return;
  hive_.in_batch_ = false;
  try {
    hive_.Rollback();
  } catch (const SqliteError&) {
    // The connection rolls back by itself when it cannot.
  }
}

// in_batch_ is cleared first, so the destructor does not roll back again. A failed COMMIT can
// leave the transaction open, so it is rolled back before the error goes on.
void Hive::Batch::Commit() {
  hive_.in_batch_ = false;
  try {
    hive_.Commit();
  } catch (const SqliteError&) {
    hive_.Rollback();
    throw;
  }
}

void Hive::Begin() {
  changed_ = false;
  // IMMEDIATE takes the write lock at the start; a transaction that began as a reader could fail
  // as busy at its first write.
  Statement::Run(st_->begin).Exec();
}

void Hive::Commit() {
  // The commit comes before the notify write, or a woken watcher could read the log without the
  // new rows.
  Statement::Run(st_->commit).Exec();
  // Other processes' watchers wake on this write (inotify on the folder).
  if (changed_ && notify_fd_ >= 0) {
    // The same byte is overwritten each time, so the file does not grow, yet the write still
    // raises an inotify event. A failed write is ignored because the data is already committed.
    char byte = 0;
    [[maybe_unused]] auto n = ::pwrite(notify_fd_, &byte, 1, 0);
  }
}

void Hive::Rollback() {
  // SQLite ends the transaction by itself after some errors, and a ROLLBACK would then fail.
  // Autocommit is off only while a transaction is open.
  if (!sqlite3_get_autocommit(db_.get())) Statement::Run(st_->rollback).Exec();
}

std::optional<std::int64_t> Hive::Ops::FindChild(std::int64_t parent, std::u16string_view name) {
  Statement::Run run(h_.st_->find_child);
  run.Bind(1, parent).Bind(2, name);
  if (!run.Step()) return std::nullopt;
  return run.Int(0);
}

bool Hive::Ops::KeyExists(std::int64_t id) {
  Statement::Run run(h_.st_->key_exists);
  return run.Bind(1, id).Step();
}

// Shares the statement of KeyExists, which selects the time; a missing key gives 0.
std::int64_t Hive::Ops::KeyTime(std::int64_t id) {
  Statement::Run run(h_.st_->key_exists);
  return run.Bind(1, id).Step() ? run.Int(0) : 0;
}

namespace {
RegValue ValueFromRow(const Statement::Run& run) {
  auto data = run.Blob(2);
  return RegValue{std::u16string(run.Text(0)), static_cast<DWORD>(run.Int(1)),
                  std::vector<std::uint8_t>(data.begin(), data.end())};
}
RegSubkey SubkeyFromRow(const Statement::Run& run) {
  return RegSubkey{run.Int(0), std::u16string(run.Text(1)), run.Int(2)};
}
}  // namespace

std::optional<RegValue> Hive::Ops::GetValue(std::int64_t key, std::u16string_view name) {
  Statement::Run run(h_.st_->get_value);
  run.Bind(1, key).Bind(2, name);
  if (!run.Step()) return std::nullopt;
  return ValueFromRow(run);
}

// The index counts in name order at the time of the call, so adding or deleting a key between
// calls shifts the later ones.
std::optional<RegSubkey> Hive::Ops::SubkeyAt(std::int64_t key, std::int64_t index) {
  Statement::Run run(h_.st_->subkey_at);
  run.Bind(1, key).Bind(2, index);
  if (!run.Step()) return std::nullopt;
  return SubkeyFromRow(run);
}

std::optional<RegValue> Hive::Ops::ValueAt(std::int64_t key, std::int64_t index) {
  Statement::Run run(h_.st_->value_at);
  run.Bind(1, key).Bind(2, index);
  if (!run.Step()) return std::nullopt;
  return ValueFromRow(run);
}

std::vector<RegSubkey> Hive::Ops::Subkeys(std::int64_t key) {
  std::vector<RegSubkey> result;
  Statement::Run run(h_.st_->subkeys);
  run.Bind(1, key);
  while (run.Step()) result.push_back(SubkeyFromRow(run));
  return result;
}

std::vector<RegValue> Hive::Ops::Values(std::int64_t key) {
  std::vector<RegValue> result;
  Statement::Run run(h_.st_->values);
  run.Bind(1, key);
  while (run.Step()) result.push_back(ValueFromRow(run));
  return result;
}

// Each edit ends here: it stamps the key's time, logs the folded path and marks the batch as
// changed, without which Commit would not wake the watchers.
void Hive::Ops::Touch(std::int64_t key, std::u16string_view path, std::int64_t kind) {
  Statement::Run(h_.st_->touch_key).Bind(1, key).Bind(2, FileTimeNowTicks()).Exec();
  Statement::Run(h_.st_->log_change).Bind(1, path).Bind(2, kind).Exec();
  h_.changed_ = true;
  // Keep the log bounded: every 64th row drops the oldest. Checked on every
  // row, so that transactions of any length reach each multiple.
  std::int64_t last = sqlite3_last_insert_rowid(h_.db_.get());
  // The row id is the sequence just logged, since that insert was the last one. Pruning removes
  // sequences up to last - kChangeLogLength, and a watcher that had not read them sees the gap.
  if (last > kChangeLogLength && last % 64 == 0) {
    Statement::Run(h_.st_->prune_changes).Bind(1, last - kChangeLogLength).Exec();
  }
}

std::int64_t Hive::Ops::InsertKey(std::int64_t parent, std::u16string_view parent_path,
                                  std::u16string_view name) {
  Statement::Run(h_.st_->insert_key)
      .Bind(1, parent)
      .Bind(2, name)
      .Bind(3, FileTimeNowTicks())
      .Exec();
  // The id is read before Touch, whose log insert would replace it. The parent is the key touched,
  // because a new subkey is a name change there.
  std::int64_t id = sqlite3_last_insert_rowid(h_.db_.get());
  Touch(parent, parent_path, kChangeName);
  return id;
}

void Hive::Ops::SetValue(std::int64_t key, std::u16string_view path, std::u16string_view name,
                         DWORD type, std::span<const std::uint8_t> data) {
  Statement::Run(h_.st_->set_value)
      .Bind(1, key)
      .Bind(2, name)
      .Bind(3, static_cast<std::int64_t>(type))
      .Bind(4, data)
      .Exec();
  Touch(key, path, kChangeLastSet);
}

bool Hive::Ops::DeleteValue(std::int64_t key, std::u16string_view path, std::u16string_view name) {
  Statement::Run(h_.st_->delete_value).Bind(1, key).Bind(2, name).Exec();
  // The count is that of the DELETE just run, so it is read before Touch runs further statements.
  // A missing value changes no time and logs nothing.
  if (sqlite3_changes(h_.db_.get()) == 0) return false;
  Touch(key, path, kChangeLastSet);
  return true;
}

void Hive::Ops::DeleteKey(std::int64_t parent, std::u16string_view parent_path, std::int64_t key,
                          std::u16string_view path) {
  // Values go first: both statements find the tree by walking the rows of keys, so once those are
  // gone the values below could not be found.
  Statement::Run(h_.st_->delete_tree_values).Bind(1, key).Exec();
  Statement::Run(h_.st_->delete_tree_keys).Bind(1, key).Exec();
  // Only the top key is logged as deleted, which watchers apply to everything below it. The parent
  // then gets its own row as a name change.
  Statement::Run(h_.st_->log_change).Bind(1, path).Bind(2, kChangeDeleted).Exec();
  Touch(parent, parent_path, kChangeName);
}

void Hive::Ops::DeleteContents(std::int64_t key, std::u16string_view path) {
  // Subkeys returns a finished list, so deleting rows does not disturb a running query. The key
  // itself stays.
  for (const RegSubkey& sub : Subkeys(key)) {
    std::u16string sub_path(path);
    // The root's path is empty and takes no separator: "Vendor" becomes "VENDOR" there, and
    // "SOFTWARE\VENDOR" below "SOFTWARE".
    if (!sub_path.empty()) sub_path += u'\\';
    sub_path += FoldKeyPath(sub.name);
    DeleteKey(key, path, sub.id, sub_path);
  }
  for (const RegValue& v : Values(key)) DeleteValue(key, path, v.name);
}

// Reads SQLite's AUTOINCREMENT counter instead of the log, so pruning does not affect it. Before
// the first change there is no such row, which gives 0.
std::int64_t Hive::Ops::LastChange() {
  Statement::Run run(h_.st_->last_change);
  return run.Step() ? run.Int(0) : 0;
}

std::int64_t Hive::Ops::FirstChange() {
  Statement::Run run(h_.st_->first_change);
  return run.Step() ? run.Int(0) : 0;
}

// Rows come in ascending sequence and exclude seq itself, so a caller passes the last sequence it
// has already seen.
std::vector<RegChange> Hive::Ops::ChangesSince(std::int64_t seq) {
  std::vector<RegChange> result;
  Statement::Run run(h_.st_->changes_since);
  run.Bind(1, seq);
  while (run.Step()) result.push_back({run.Int(0), std::u16string(run.Text(1)), run.Int(2)});
  return result;
}

}  // namespace pellam
