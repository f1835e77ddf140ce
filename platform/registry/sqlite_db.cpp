/*
 * Opens an SQLite database, runs prepared statements on it and turns failing result codes into
 * SqliteError exceptions. A caller binds values through a Run, steps it and reads columns of the
 * current row; when the Run ends, its destructor readies the same prepared statement for another
 * use. Bound text and blobs are not copied and column views point into SQLite's own memory, so
 * callers must respect both lifetimes.
 */
#include "platform/registry/sqlite_db.h"

#include <string>

namespace pellam {

SqliteDb::SqliteDb(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before rc is checked: a failed open usually still yields a handle, which holds the error
  // message and must be closed. It is null only when SQLite could not allocate it.
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    throw SqliteError(rc, "cannot open " + file.string() + ": " +
                              (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(raw, 1);
}

void SqliteDb::Exec(const char* sql) {
  int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Throw(rc);
}

void SqliteDb::Throw(int code) const {
  throw SqliteError(code, sqlite3_errmsg(db_.get()));
}

Statement::Statement(const SqliteDb& db, const char* sql) : db_(db) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  stmt_.reset(raw);
  if (rc != SQLITE_OK) db.Throw(rc);
}

Statement::Run::~Run() {
  sqlite3_reset(s_.stmt_.get());
  sqlite3_clear_bindings(s_.stmt_.get());
}

Statement::Run& Statement::Run::Bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(s_.stmt_.get(), index, value);
  if (rc != SQLITE_OK) s_.db_.Throw(rc);
  return *this;
}

Statement::Run& Statement::Run::Bind(int index, std::u16string_view text) {
  // A zero-length text must still be text (not NULL): point at a valid buffer.
  static constexpr char16_t kEmpty[1] = {};
  const void* data = text.empty() ? kEmpty : text.data();
  // The length is in bytes, so three characters bind as 6. SQLITE_STATIC makes no copy: the
  // caller's buffer must stay unchanged until the Run ends.
  int rc = sqlite3_bind_text16(s_.stmt_.get(), index, data,
                               static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_STATIC);
  if (rc != SQLITE_OK) s_.db_.Throw(rc);
  return *this;
}

Statement::Run& Statement::Run::Bind(int index, std::span<const std::uint8_t> blob) {
  static constexpr std::uint8_t kEmpty[1] = {};
  int rc = sqlite3_bind_blob(s_.stmt_.get(), index, blob.empty() ? kEmpty : blob.data(),
                             static_cast<int>(blob.size()), SQLITE_STATIC);
  if (rc != SQLITE_OK) s_.db_.Throw(rc);
  return *this;
}

bool Statement::Run::Step() {
  int rc = sqlite3_step(s_.stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  s_.db_.Throw(rc);
}

void Statement::Run::Exec() {
  while (Step()) {
  }
}

std::int64_t Statement::Run::Int(int col) const {
  return sqlite3_column_int64(s_.stmt_.get(), col);
}

std::u16string_view Statement::Run::Text(int col) const {
  // Fetch the text first, as this may convert the value to UTF-16, then ask for its size. The view
  // dies at the next Step or when the Run ends.
  auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s_.stmt_.get(), col));
  int bytes = sqlite3_column_bytes16(s_.stmt_.get(), col);
  if (p == nullptr) return {};
  return {p, static_cast<std::size_t>(bytes) / sizeof(char16_t)};
}

std::span<const std::uint8_t> Statement::Run::Blob(int col) const {
  auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_.stmt_.get(), col));
  int bytes = sqlite3_column_bytes(s_.stmt_.get(), col);
  if (p == nullptr) return {};
  return {p, static_cast<std::size_t>(bytes)};
}

}  // namespace pellam
