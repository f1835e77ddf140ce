// One registry hive: an SQLite database in WAL mode holding a tree of keys,
// their values and a change log that watchers read.
//
// Keys and value names compare ignoring case (the "regname" collation: Unicode
// upper-casing per UTF-16 unit) and keep the case they were created with.
// Values are stored byte-exact. Every write is one BEGIN IMMEDIATE
// transaction that also appends its change-log rows; after COMMIT the notify
// file beside the database is written so that other processes' watchers wake.
// A Hive is shared by the threads of a process: Read and Write serialise on
// its connection. Many processes may open the same file at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/registry/reg_value.h"
#include "platform/registry/sqlite_db.h"

namespace pellam {

// What one change-log row says happened at a key path.
enum ChangeKind : std::int64_t {
  kChangeName = 1,         // a subkey was created or deleted (REG_NOTIFY_CHANGE_NAME)
  kChangeLastSet = 4,      // a value was set or deleted (REG_NOTIFY_CHANGE_LAST_SET)
  kChangeDeleted = 0x100,  // the key itself and its subtree were deleted
};

struct RegSubkey {
  std::int64_t id = 0;
  std::u16string name;
  std::int64_t mtime = 0;  // FILETIME ticks
};

struct RegChange {
  std::int64_t seq = 0;
  std::u16string path;  // upper-cased, relative to the hive root
  std::int64_t kind = 0;
};

// Upper-cases a key path the way the change log stores it.
std::u16string FoldKeyPath(std::u16string_view path);

class Hive {
 public:
  static constexpr std::int64_t kRootId = 1;
  // Changes older than about this many entries are dropped; a watcher that
  // has fallen further behind treats the gap as a change of everything.
  static constexpr std::int64_t kChangeLogLength = 4096;

  // Opens or creates the database file (and its folder).
  explicit Hive(const std::filesystem::path& file);
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;
  ~Hive();

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& notify_file() const { return notify_file_; }

  // The operations on the tree, valid inside Read or Write only.
  class Ops {
   public:
    explicit Ops(Hive& hive) : h_(hive) {}

    std::optional<std::int64_t> FindChild(std::int64_t parent, std::u16string_view name);
    bool KeyExists(std::int64_t id);
    std::optional<RegValue> GetValue(std::int64_t key, std::u16string_view name);
    std::optional<RegSubkey> SubkeyAt(std::int64_t key, std::int64_t index);
    std::optional<RegValue> ValueAt(std::int64_t key, std::int64_t index);
    std::vector<RegSubkey> Subkeys(std::int64_t key);
    std::vector<RegValue> Values(std::int64_t key);
    std::int64_t KeyTime(std::int64_t key);

    // Writes (inside Write only). `path` is the key's folded path, for the log.
    std::int64_t InsertKey(std::int64_t parent, std::u16string_view parent_path,
                           std::u16string_view name);
    void SetValue(std::int64_t key, std::u16string_view path, std::u16string_view name, DWORD type,
                  std::span<const std::uint8_t> data);
    bool DeleteValue(std::int64_t key, std::u16string_view path, std::u16string_view name);
    // Deletes the key with its subtree; `parent` and `path` locate it.
    void DeleteKey(std::int64_t parent, std::u16string_view parent_path, std::int64_t key,
                   std::u16string_view path);
    // Deletes every subkey and value of the key, keeping the key.
    void DeleteContents(std::int64_t key, std::u16string_view path);

    std::int64_t LastChange();
    std::vector<RegChange> ChangesSince(std::int64_t seq);
    // The lowest sequence number still in the log (0 when empty).
    std::int64_t FirstChange();

   private:
    void Touch(std::int64_t key, std::u16string_view path, std::int64_t kind);
    Hive& h_;
  };

  // Gathers every write the constructing thread makes to the hive while it
  // lives into one transaction: committed by Commit(), rolled back when
  // destroyed without it (or when the process dies). Other threads wait.
  class Batch {
   public:
    explicit Batch(Hive& hive);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void Commit();

   private:
    Hive& hive_;
    std::unique_lock<std::recursive_mutex> lock_;
  };

  // Runs f(Ops&) under the connection lock, without a transaction.
  template <typename F>
  auto Read(F&& f) {
    std::lock_guard lock(mutex_);
    Ops ops(*this);
    return f(ops);
  }

  // Runs f(Ops&) in one BEGIN IMMEDIATE transaction: committed when f returns,
  // rolled back when it throws. Returns f's result.
  template <typename F>
  auto Write(F&& f) {
    std::lock_guard lock(mutex_);
    if (in_batch_) {
      Ops ops(*this);
      return f(ops);
    }
    Begin();
    Ops ops(*this);
    try {
      if constexpr (std::is_void_v<decltype(f(ops))>) {
        f(ops);
        Commit();
      } else {
        auto result = f(ops);
        Commit();
        return result;
      }
    } catch (...) {
      Rollback();
      throw;
    }
  }

  // Counts commits made by other connections (PRAGMA data_version).
  std::int64_t DataVersion();
  // "ok", or what PRAGMA integrity_check and the tree's own invariants (every
  // value and key has a parent key) found wrong.
  std::string CheckIntegrity();

 private:
  struct Statements;
  void Begin();
  void Commit();
  void Rollback();

  std::filesystem::path file_;
  std::filesystem::path notify_file_;
  std::recursive_mutex mutex_;  // recursive: a Batch's thread writes on under it
  bool in_batch_ = false;       // guarded by mutex_
  SqliteDb db_;
  std::unique_ptr<Statements> st_;
  int notify_fd_ = -1;
  bool changed_ = false;
};

}  // namespace pellam
