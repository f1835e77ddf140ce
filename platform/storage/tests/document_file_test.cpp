#include "platform/storage/document_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/storage/storage_error.h"
#include "platform/storage/tests/cfb_fixture.h"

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
      {"save a tree into a missing folder",
       [&] {
         SaveDocumentFileUnflushed(dir / "missing" / "x.cfb", *Element::NewStorage(u"R"),
                                   CfbVersion::k3);
       },
       STG_E_PATHNOTFOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultOf(c.call), c.hr) << c.what;
  EXPECT_EQ(LoadDocumentFile(dir / "ok.cfb"), one);
}

// A tree saved straight from the serialiser is the file WriteCompoundFile
// makes, in both versions, and replaces the old one.
TEST(DocumentFileTest, UnflushedSaveWritesTheSerialisedBytes) {
  const fs::path dir = fs::path(::testing::TempDir()) / "unflushed";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto tree = testing::SampleTree();
  tree->children.push_back(Element::NewStream(u"Big"));
  tree->children.back()->data.assign(300000, 7);  // past the serialiser's small-block limit
  for (CfbVersion version : {CfbVersion::k3, CfbVersion::k4}) {
    SaveDocumentFile(dir / "x.cfb", std::vector<BYTE>(10, 1));
    SaveDocumentFileUnflushed(dir / "x.cfb", *tree, version);
    EXPECT_EQ(LoadDocumentFile(dir / "x.cfb"), WriteCompoundFile(*tree, version));
  }
  // A tree the format cannot hold fails before the old file is touched.
  auto bad = Element::NewStorage(u"Root Entry");
  bad->children.push_back(Element::NewStream(u"a/b"));
  const std::vector<BYTE> old = LoadDocumentFile(dir / "x.cfb");
  EXPECT_EQ(ResultOf([&] { SaveDocumentFileUnflushed(dir / "x.cfb", *bad, CfbVersion::k3); }),
            STG_E_INVALIDNAME);
  EXPECT_EQ(LoadDocumentFile(dir / "x.cfb"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file left";
}

// A save that runs out of room is STG_E_MEDIUMFULL and leaves the old file
// and no temporary file, by either road.
TEST(DocumentFileTest, FullMediumKeepsTheOldFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "full.cfb";
  const std::vector<BYTE> old_bytes(1000, 1);
  auto big = Element::NewStorage(u"Root Entry");
  big->children.push_back(Element::NewStream(u"Big"));
  big->children.back()->data.assign(1 << 20, 2);
  const std::function<void()> saves[] = {
      [&] { SaveDocumentFile(file, std::vector<BYTE>(1 << 20, 2)); },
      [&] { SaveDocumentFileUnflushed(file, *big, CfbVersion::k3); },
  };
  for (const auto& save : saves) {
    SaveDocumentFile(file, old_bytes);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      _exit(ResultOf(save) == STG_E_MEDIUMFULL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "expected STG_E_MEDIUMFULL";
    EXPECT_EQ(LoadDocumentFile(file), old_bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file left";
  }
}

}  // namespace
}  // namespace pellam
