// Thin RAII wrappers over an SQLite connection and its prepared statements.
//
// A Statement is used through a Statement::Run scope, which resets the
// statement and clears its bindings when it ends: a statement left stepped
// would hold a read transaction open and freeze what the connection sees.
// Failures throw SqliteError. A connection and its statements belong to one
// thread at a time; the owner serialises access.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

namespace pellam {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class SqliteDb {
 public:
  // Opens (creating when missing) the database file, read-write.
  explicit SqliteDb(const std::filesystem::path& file);
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  sqlite3* get() const { return db_.get(); }
  // Runs one or more statements that return no rows.
  void Exec(const char* sql);
  [[noreturn]] void Throw(int code) const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> db_;
};

class Statement {
 public:
  Statement(const SqliteDb& db, const char* sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // One execution: bind, step, read columns; resets the statement when it ends.
  class Run {
   public:
    explicit Run(Statement& s) : s_(s) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run();

    Run& Bind(int index, std::int64_t value);
    Run& Bind(int index, std::u16string_view text);
    Run& Bind(int index, std::span<const std::uint8_t> blob);
    // Steps once: true when a row is ready.
    bool Step();
    // Steps until done, for statements that return no rows.
    void Exec();

    std::int64_t Int(int col) const;
    std::u16string_view Text(int col) const;
    std::span<const std::uint8_t> Blob(int col) const;

   private:
    Statement& s_;
  };

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  const SqliteDb& db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

}  // namespace pellam
