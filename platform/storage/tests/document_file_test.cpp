/*
 * Checks saving and loading of whole document files, from ready bytes, from a tree and from pieces
 * of streams. Successful unflushed saves are compared with the bytes WriteCompoundFile makes in
 * memory for the same content, so that function is the yardstick for both versions. Failing saves
 * over an existing file must give the right HRESULT, keep the old bytes and leave a single entry
 * in the folder. ResultOf turns the thrown StorageError into that HRESULT.
 */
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
  // The folder name is fixed, so what an earlier run left is removed first; otherwise a path meant
  // to be missing might exist.
  fs::path dir = fs::path(::testing::TempDir()) / "document_file";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "plain") << "x";
  const std::vector<BYTE> one{1};
  // A parent that is a plain file counts as a missing path, while an existing folder loaded as a
  // document is a read fault, not a missing file.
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
      {"save streams into a missing folder",
       [&] {
         const StreamPieces stream{u"S", {one}};
         SaveDocumentFileUnflushed(dir / "missing" / "x.cfb", {&stream, 1}, CfbVersion::k3);
       },
       STG_E_PATHNOTFOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultOf(c.call), c.hr) << c.what;
  // Reads what the "save and load" case wrote, so it has to follow the loop.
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
    // Ten bytes of other content go into the file before each version, so the comparison cannot
    // pass on what the previous round left.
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

// Streams saved from their pieces make the file a tree of the same streams
// makes, however the bytes are cut: empty streams and pieces, pieces across
// the small-block limit, pieces larger than the gathering buffer.
TEST(DocumentFileTest, StreamsSavedFromPiecesAreTheTreesBytes) {
  const fs::path dir = fs::path(::testing::TempDir()) / "pieces";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<BYTE> big(300000);
  // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern, so byte 0 is 0 but
  // byte 256 is 1, and a block written in the wrong place shows up.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7 + i / 251);
  const std::span<const BYTE> all(big);
  struct Stream {
    std::u16string name;
    std::vector<std::span<const BYTE>> pieces;
  };
  // Small adds up to 100 bytes around an empty piece. Across is 4201 bytes, and its second piece
  // spans byte 4096, the mini-stream cutoff. Large splits all 300000 bytes into 10, 70000 and
  // 229990. The pieces are views, so big must stay alive and unresized.
  const std::vector<Stream> streams = {
      {u"Small", {all.subspan(0, 3), all.subspan(3, 0), all.subspan(3, 97)}},
      {u"Empty", {}},
      {u"Across", {all.subspan(0, 4000), all.subspan(4000, 200), all.subspan(4200, 1)}},
      {u"Many", [&] {
         std::vector<std::span<const BYTE>> pieces;
         // The last piece starts at 199985 and ends at 200022, still inside big: 5406 pieces of 37
         // bytes.
         for (std::size_t at = 0; at < 200000; at += 37) pieces.push_back(all.subspan(at, 37));
         return pieces;
       }()},
      {u"Large", {all.subspan(0, 10), all.subspan(10, 70000), all.subspan(70010)}},
  };
  auto tree = Element::NewStorage(u"Root Entry");
  std::vector<StreamPieces> pieces;
  for (const Stream& stream : streams) {
    // The tree gets a joined copy of the bytes while StreamPieces gets the cuts, so both describe
    // the same streams in the same order.
    tree->children.push_back(Element::NewStream(stream.name));
    for (const auto piece : stream.pieces)
      tree->children.back()->data.insert(tree->children.back()->data.end(), piece.begin(),
                                         piece.end());
    pieces.push_back({stream.name, stream.pieces});
  }
  for (CfbVersion version : {CfbVersion::k3, CfbVersion::k4}) {
    SaveDocumentFile(dir / "x.cfb", std::vector<BYTE>(10, 1));
    SaveDocumentFileUnflushed(dir / "x.cfb", pieces, version);
    EXPECT_EQ(LoadDocumentFile(dir / "x.cfb"), WriteCompoundFile(*tree, version));
  }
  // Names the format cannot hold fail before the old file is touched.
  const std::vector<BYTE> old = LoadDocumentFile(dir / "x.cfb");
  // Names in one storage are compared without regard to case, so Text and TEXT collide.
  struct Case {
    std::vector<StreamPieces> streams;
    HRESULT hr;
  } cases[] = {
      {{{u"a/b", {}}}, STG_E_INVALIDNAME},
      {{{u"", {}}}, STG_E_INVALIDNAME},
      {{{u"Text", {all.subspan(0, 5)}}, {u"TEXT", {}}}, STG_E_FILEALREADYEXISTS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResultOf([&] { SaveDocumentFileUnflushed(dir / "x.cfb", c.streams, CfbVersion::k3); }),
              c.hr);
    EXPECT_EQ(LoadDocumentFile(dir / "x.cfb"), old);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file left";
}

// A save that runs out of room is STG_E_MEDIUMFULL and leaves the old file
// and no temporary file, by every road.
TEST(DocumentFileTest, FullMediumKeepsTheOldFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "full.cfb";
  const std::vector<BYTE> old_bytes(1000, 1);
  auto big = Element::NewStorage(u"Root Entry");
  big->children.push_back(Element::NewStream(u"Big"));
  big->children.back()->data.assign(1 << 20, 2);
  // Ready bytes, a tree and stream pieces: each save carries 1048576 bytes of payload, far over
  // the 4096-byte limit set in the child.
  const std::function<void()> saves[] = {
      [&] { SaveDocumentFile(file, std::vector<BYTE>(1 << 20, 2)); },
      [&] { SaveDocumentFileUnflushed(file, *big, CfbVersion::k3); },
      [&] {
        const StreamPieces stream{u"Big", {big->children.back()->data}};
        SaveDocumentFileUnflushed(file, {&stream, 1}, CfbVersion::k3);
      },
  };
  for (const auto& save : saves) {
    // Saved by the parent, outside the limit, so each round starts from the same old file.
    SaveDocumentFile(file, old_bytes);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // With the signal ignored, a write past the limit fails with an error that the save can
      // report, instead of killing the child.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      // The exit status is the child's only report to the parent, which cannot see test failures
      // recorded in the child's memory.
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
