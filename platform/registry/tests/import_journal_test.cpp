// An import into both hives is all or nothing even when its process dies
// between the two hives' commits: the next process that opens the registry
// finishes it from the journal. The kills land on chosen system calls of the
// importing process (strace's fault injection), so each case is exact.
#include "platform/registry/import_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/suite_paths.h"
#include "platform/registry/registry.h"
#include "platform/sys/process.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kLongWait = 60000;  // only reached when a process hangs

int RunToEnd(const std::string& program, const std::vector<std::string>& args) {
  auto process = Process::Start(program, args);
  auto status = process.Wait(kLongWait);
  if (!status) process.Kill();
  return status ? static_cast<int>(*status) : -1;
}

// Whether a fresh process (which finishes what is left) sees the key.
bool Has(const char* root, const char* key) {
  const std::string path = std::string("Software\\PellamTest\\Journal\\") + key;
  return RunToEnd(REGISTRY_TEST_HELPER, {"has", root, path}) == 0;
}

// The journals and unfinished journals in the registry folder.
int JournalFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(SuiteRegistryFolder())) {
    if (entry.path().filename().string().find("import-") != std::string::npos) ++count;
  }
  return count;
}

TEST(ImportJournalTest, ALiveImportIsNeverTakenForAnInterruptedOne) {
  const fs::path folder = fs::temp_directory_path() / "journal-unit";
  fs::create_directories(folder);
  {
    ImportJournal live = ImportJournal::Begin(folder, "text of the import");
    EXPECT_TRUE(ImportJournal::Interrupted(folder).empty());
    live.Keep();  // the process "dies" after its first commit
  }
  auto left = ImportJournal::Interrupted(folder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].text(), "text of the import");
  left[0].Finish();
  { ImportJournal failed = ImportJournal::Begin(folder, "changes nothing"); }
  EXPECT_TRUE(ImportJournal::Interrupted(folder).empty());
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

TEST(ImportJournalProcessTest, AKilledImportIsWholeOrAbsentAtTheNextOpen) {
  const fs::path strace = "/usr/bin/strace";
  if (!fs::exists(strace)) GTEST_SKIP() << "strace is not installed";
  const fs::path text = fs::temp_directory_path() / "journal-import.txt";
  std::ofstream(text) << "Pellam Registry 1\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\PellamTest\\Journal\\Machine]\n"
                         "\"n\"=dword:00000001\n"
                         "[HKEY_CURRENT_USER\\Software\\PellamTest\\Journal\\User]\n"
                         "\"n\"=dword:00000002\n";
  const std::string registry = SuiteRegistryFolder().string();
  struct Case {
    const char* name;
    std::vector<std::string> kill;  // strace's options that kill the importer
    bool whole;                     // what the next open shows
  } cases[] = {
      // The journal is written but not yet named: nothing was committed.
      {"journal",
       {"-e", "trace=rename,renameat,renameat2", "-e",
        "inject=rename,renameat,renameat2:signal=SIGKILL"},
       false},
      // The machine hive's commit is under way.
      {"machine commit",
       {"-P", registry + "/machine.db-wal", "-e", "trace=pwrite64", "-e",
        "inject=pwrite64:signal=SIGKILL"},
       true},
      // Between the machine hive's commit and the user hive's.
      {"between the commits",
       {"-P", registry + "/machine.db.notify", "-e", "trace=pwrite64", "-e",
        "inject=pwrite64:signal=SIGKILL"},
       true},
      // The user hive's commit is under way.
      {"user commit",
       {"-P", registry + "/user.db-wal", "-e", "trace=pwrite64", "-e",
        "inject=pwrite64:signal=SIGKILL"},
       true},
      {"no kill", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_LOCAL_MACHINE, u"Software\\PellamTest\\Journal");
    RegDeleteTree(HKEY_CURRENT_USER, u"Software\\PellamTest\\Journal");
    const std::vector<std::string> import = {"import", text.string()};
    if (c.kill.empty()) {
      EXPECT_EQ(RunToEnd(REGISTRY_TEST_HELPER, import), 0);
    } else {
      // (Only killed runs go under strace: the leak check of the sanitizer
      // builds cannot run under ptrace.)
      std::vector<std::string> args = {"-f", "-qq", "-o", "/dev/null"};
      args.insert(args.end(), c.kill.begin(), c.kill.end());
      args.push_back(REGISTRY_TEST_HELPER);
      args.insert(args.end(), import.begin(), import.end());
      EXPECT_EQ(RunToEnd(strace.string(), args), 128 + 9);
    }
    EXPECT_EQ(Has("HKLM", "Machine"), c.whole);
    EXPECT_EQ(Has("HKCU", "User"), c.whole);
    EXPECT_EQ(JournalFiles(), 0);
  }
  fs::remove(text);
}

}  // namespace
}  // namespace pellam
