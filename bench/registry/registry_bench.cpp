// Our registry against raw SQLite doing the same statements on a database of
// the same shape (WAL, synchronous=NORMAL, UTF-16, prepared statements): a
// write is BEGIN IMMEDIATE, the value upsert, the key's time, one change-log
// row and COMMIT; a read is the value's SELECT. The registry adds its handle
// check, the key-exists check, the log bound and the notify-file write.
//
// CrossProcessNotify: a second process writes a value while this one waits
// on RegNotifyChangeKeyValue; the time is from the writer's clock stamp
// before its write to this process's wake-up. Counters give the median and
// the 99th percentile in microseconds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/reg_key.h"
#include "platform/sys/event.h"
#include "platform/sys/process.h"

namespace {

namespace fs = std::filesystem;

// A temporary PELLAM_HOME for this run, unless one is set.
const fs::path& BenchHome() {
  // The lambda runs on the first call only, so every benchmark in the run shares one folder.
  // mkdtemp fills in the X's in place, which is why the pattern is a writable string. A folder
  // named by PELLAM_HOME is returned as it is, without being created.
  static const fs::path home = [] {
    if (const char* set = std::getenv("PELLAM_HOME")) return fs::path(set);
    std::string pattern = (fs::temp_directory_path() / "pellam-bench-XXXXXX").string();
    fs::path made = ::mkdtemp(pattern.data());
    ::setenv("PELLAM_HOME", made.c_str(), 1);
    return made;
  }();
  return home;
}

class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    // Each RawDb starts from an empty file; on one left by an earlier run the CREATE TABLE
    // statements below would fail.
    fs::remove(file);
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The encoding can be chosen only while the database is still empty, so this comes before the
    // tables are created.
    Exec("PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    Exec(R"sql(
      CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,
        name TEXT NOT NULL COLLATE NOCASE, mtime INTEGER NOT NULL, UNIQUE(parent, name));
      CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,
        name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL,
        UNIQUE(key, name));
      CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL,
        kind INTEGER NOT NULL);
      INSERT INTO keys(id,parent,name,mtime) VALUES(1,0,'',0), (2,1,'Bench',0);
    )sql");
  }
  ~RawDb() {
    // Statements go before the connection: sqlite3_close_v2 keeps a connection half alive while
    // any of its statements is unfinalized. Callers of Prepare therefore never finalize what they
    // get, and must not use it after the RawDb is gone.
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    statements_.push_back(s);
    return s;
  }
  // Steps to the end, dropping any rows, then resets so that the statement can run again. The
  // reset keeps the bound values; begin and commit have none, the others are bound anew on each
  // pass.
  static void Run(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

constexpr char16_t kValueName[] = u"value";
constexpr char16_t kKeyPath[] = u"SOFTWARE\\BENCH";

void RawSqliteWrite(benchmark::State& state) {
  RawDb db(BenchHome() / "raw.db");
  sqlite3_stmt* begin = db.Prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* upsert = db.Prepare(
      "INSERT INTO vals(key,name,type,data) VALUES(?1,?2,?3,?4) "
      "ON CONFLICT(key,name) DO UPDATE SET type=excluded.type, data=excluded.data");
  sqlite3_stmt* touch = db.Prepare("UPDATE keys SET mtime=?2 WHERE id=?1");
  sqlite3_stmt* log = db.Prepare("INSERT INTO changes(path,kind) VALUES(?1,?2)");
  sqlite3_stmt* commit = db.Prepare("COMMIT");
  DWORD n = 0;
  for (auto _ : state) {
    ++n;
    RawDb::Run(begin);
    // Key 2 is the 'Bench' row that the constructor inserts under the root row 1.
    sqlite3_bind_int64(upsert, 1, 2);
    // The length is in bytes without the terminator: u"value" is 6 units with it, so 12 - 2 = 10.
    sqlite3_bind_text16(upsert, 2, kValueName, sizeof kValueName - 2, SQLITE_STATIC);
    sqlite3_bind_int64(upsert, 3, REG_DWORD);
    // SQLITE_STATIC makes SQLite read n in place instead of copying it, so n must keep its value
    // until the statement has run. The next increment comes after COMMIT.
    sqlite3_bind_blob(upsert, 4, &n, sizeof n, SQLITE_STATIC);
    RawDb::Run(upsert);
    sqlite3_bind_int64(touch, 1, 2);
    sqlite3_bind_int64(touch, 2, n);
    RawDb::Run(touch);
    sqlite3_bind_text16(log, 1, kKeyPath, sizeof kKeyPath - 2, SQLITE_STATIC);
    sqlite3_bind_int64(log, 2, 4);
    RawDb::Run(log);
    RawDb::Run(commit);
  }
  state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, because CPU time would leave out waiting for the disk.
BENCHMARK(RawSqliteWrite)->UseRealTime();

void RegistryWrite(benchmark::State& state) {
  // Called for its side effect: PELLAM_HOME has to be in the environment before the registry is
  // first used here.
  BenchHome();
  auto key = *pellam::RegKey::Create(HKEY_CURRENT_USER, u"Software\\Bench");
  DWORD n = 0;
  for (auto _ : state) {
    ++n;
    if (RegSetValueEx(key.get(), kValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n),
                      sizeof n) != ERROR_SUCCESS) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RegistryWrite)->UseRealTime();

void RawSqliteRead(benchmark::State& state) {
  RawDb db(BenchHome() / "raw.db");
  // The blob is 42 as a little-endian DWORD, the same value that RegistryRead stores through the
  // registry.
  db.Exec("INSERT INTO vals(key,name,type,data) VALUES(2,'value',4,x'2a000000')");
  sqlite3_stmt* select = db.Prepare("SELECT type,data FROM vals WHERE key=?1 AND name=?2");
  DWORD out = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(select, 1, 2);
    sqlite3_bind_text16(select, 2, kValueName, sizeof kValueName - 2, SQLITE_STATIC);
    if (sqlite3_step(select) == SQLITE_ROW) {
      // The blob pointer is valid only until the statement is stepped or reset, so the copy comes
      // before sqlite3_reset.
      std::memcpy(&out, sqlite3_column_blob(select, 1), sizeof out);
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RawSqliteRead)->UseRealTime();

void RegistryRead(benchmark::State& state) {
  BenchHome();
  auto key = *pellam::RegKey::Create(HKEY_CURRENT_USER, u"Software\\Bench");
  (void)key.WriteDword(kValueName, 42);
  DWORD out = 0;
  for (auto _ : state) {
    // The size goes in as the buffer's capacity and comes back as the value's length, so it is set
    // again for each query.
    DWORD type = 0, size = sizeof out;
    RegQueryValueEx(key.get(), kValueName, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RegistryRead)->UseRealTime();

void CrossProcessNotify(benchmark::State& state) {
  const fs::path fifo = BenchHome() / "notify.fifo";
  // mkfifo fails on a path that exists, so a FIFO left by an earlier run is removed first.
  fs::remove(fifo);
  ::mkfifo(fifo.c_str(), 0600);
  auto key = *pellam::RegKey::Create(HKEY_CURRENT_USER, u"Software\\BenchNotify");
  auto writer =
      pellam::Process::Start(REGISTRY_BENCH_WRITER, {fifo.string(), "Software\\BenchNotify"});
  // Opening for writing blocks until the writer opens its reading end. The writer creates its key
  // before that, so its start-up is over before the first pass is timed.
  int go = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  pellam::Event fired(pellam::Event::Kind::kAuto);
  std::vector<double> micros;
  for (auto _ : state) {
    // A registration reports one change only, so each pass makes a new one. It has to come before
    // the byte is sent, or the writer's change could land while nobody is watching.
    RegNotifyChangeKeyValue(key.get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, fired.get(), TRUE);
    char byte = 1;
    if (::write(go, &byte, 1) != 1 || !fired.Wait(10000)) {
      state.SkipWithError("no notification");
      break;
    }
    // The clock is read before the stamp is fetched, so the registry read is not part of the
    // latency.
    auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    auto stamp = key.ReadQword(u"stamp").value_or(now);
    double us = static_cast<double>(now - static_cast<std::int64_t>(stamp)) / 1000.0;
    micros.push_back(us);
    // The library wants seconds: 250 microseconds are passed as 0.00025.
    state.SetIterationTime(us / 1e6);
  }
  ::close(go);
  // The FIFO is closed first, since the writer leaves its read loop only at end of file.
  writer.Wait(10000);
  if (!micros.empty()) {
    std::sort(micros.begin(), micros.end());
    // With all 500 samples these are the sorted elements 250 and 495; with a single sample both
    // are element 0.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  }
}
BENCHMARK(CrossProcessNotify)->UseManualTime()->Iterations(500);

}  // namespace
