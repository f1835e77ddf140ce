#include "platform/storage/document_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "platform/storage/storage_error.h"

namespace pellam {
namespace {

namespace fs = std::filesystem;

template <typename F>
HRESULT ResultOf(F&& f) {
  try {
    f();
    return S_OK;
  } catch (const StorageError& e) {
    return e.hr();
  }
}

TEST(DocumentFileTest, FailuresBecomeStorageResults) {
  fs::path dir = fs::path(::testing::TempDir()) / "document_file";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "plain") << "x";
  const std::vector<BYTE> one{1};
  struct Case {
    const char* what;
    std::function<void()> call;
    HRESULT hr;
  } cases[] = {
      {"save into a missing folder", [&] { SaveDocumentFile(dir / "missing" / "x.cfb", one); },
       STG_E_PATHNOTFOUND},
      {"save below a file", [&] { SaveDocumentFile(dir / "plain" / "x.cfb", one); },
       STG_E_PATHNOTFOUND},
      {"load a missing file", [&] { LoadDocumentFile(dir / "missing.cfb"); }, STG_E_FILENOTFOUND},
      {"load a folder", [&] { LoadDocumentFile(dir / "folder"); }, STG_E_READFAULT},
      {"save and load", [&] { SaveDocumentFile(dir / "ok.cfb", one); }, S_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultOf(c.call), c.hr) << c.what;
  EXPECT_EQ(LoadDocumentFile(dir / "ok.cfb"), one);
}

// A save that runs out of room is STG_E_MEDIUMFULL and leaves the old file.
TEST(DocumentFileTest, FullMediumKeepsTheOldFile) {
  fs::path file = fs::path(::testing::TempDir()) / "full.cfb";
  const std::vector<BYTE> old_bytes(1000, 1);
  SaveDocumentFile(file, old_bytes);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    HRESULT hr = ResultOf([&] { SaveDocumentFile(file, std::vector<BYTE>(1 << 20, 2)); });
    _exit(hr == STG_E_MEDIUMFULL ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "expected STG_E_MEDIUMFULL";
  EXPECT_EQ(LoadDocumentFile(file), old_bytes);
}

}  // namespace
}  // namespace pellam
