/*
 * Creates, edits, reopens, copies and damages compound files through the storage API, then checks
 * them by reading them back and by comparing olefile's listing with an expected one. WriteSample
 * builds the tree that testing::SampleTree describes, which is what lets ExpectedListing stand as
 * the reference. A typical test writes inside an inner scope, where releasing the last reference
 * saves a direct-mode file and a transacted one keeps just what was committed, and then opens the
 * path again. Handles that outlive their element, their parent or a failed save are checked along
 * the way.
 */
#include "platform/storage/storage_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "platform/com/co_task_mem.h"
#include "platform/com/com_ptr.h"
#include "platform/fs/atomic_file.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/tests/cfb_fixture.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

using testing::GetStream;
using testing::kCreate;
using testing::kDocClass;
using testing::kRead;
using testing::kSubClass;
using testing::PutStream;

// It lacks STGM_CREATE, so it opens existing files for editing and, when used to create, refuses a
// name already taken.
constexpr DWORD kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::u16string U16(const std::filesystem::path& p) {
  return ToUtf16(p.string());
}

// A failure is recorded but does not stop the caller, because a fatal assertion needs a void
// function. The returned pointer may then be null.
ComPtr<IStorage> Open(const std::filesystem::path& path, DWORD mode = kRead) {
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgOpenStorage(U16(path).c_str(), nullptr, mode, nullptr, 0, storage.GetAddressOf()),
            S_OK);
  return storage;
}

// Ignoring the result releases the storage at once, which is how several tests get an empty but
// complete file on disk.
ComPtr<IStorage> Create(const std::filesystem::path& path, DWORD mode = kCreate) {
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgCreateDocfile(U16(path).c_str(), mode, 0, storage.GetAddressOf()), S_OK);
  return storage;
}

// Builds through the interfaces the same tree as testing::SampleTree().
void WriteSample(IStorage* root) {
  ASSERT_EQ(root->SetClass(kDocClass), S_OK);
  // Zeros in the middle and at the end would be lost by code that took the content for a string.
  PutStream(root, u"CONTENTS", {0, 1, 0, 2, 0xFF, 0, 0});
  std::vector<BYTE> big;
  // 5000 bytes lie above the format's 4096-byte limit for small streams, so this one goes into
  // ordinary sectors while the short ones share the mini stream. The cast wraps the values: i = 37
  // gives 259, stored as 3.
  for (int i = 0; i < 5000; ++i) big.push_back(static_cast<BYTE>(i * 7));
  PutStream(root, u"訳語の辞書", big);
  PutStream(root, u"Empty", {});
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"Workspace", kCreate, 0, 0, sub.GetAddressOf()), S_OK);
  ASSERT_EQ(sub->SetClass(kSubClass), S_OK);
  PutStream(sub.Get(), u"Inner", {'i', 0, 'n'});
}

TEST(StorageFileTest, WritesAFileBothReadersAgreeOn) {
  auto path = testing::TempDir() / "sample.cfb";
  {
    auto root = Create(path);
    WriteSample(root.Get());
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(testing::OlefileListing(path), testing::ExpectedListing(*testing::SampleTree(), 3));

  auto root = Open(path);
  EXPECT_EQ(GetStream(root.Get(), u"CONTENTS"), (std::vector<BYTE>{0, 1, 0, 2, 0xFF, 0, 0}));
  EXPECT_EQ(GetStream(root.Get(), u"訳語の辞書").size(), 5000u);
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->OpenStorage(u"Workspace", nullptr, kRead, nullptr, 0, sub.GetAddressOf()), S_OK);
  EXPECT_EQ(GetStream(sub.Get(), u"Inner"), (std::vector<BYTE>{'i', 0, 'n'}));
  STATSTG stat{};
  ASSERT_EQ(sub->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.clsid, kSubClass);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"Workspace");
  // Stat allocates the name with the task allocator and the caller frees it. The next Stat passes
  // STATFLAG_NONAME, so it has no name to free.
  CoTaskMemFree(stat.pwcsName);
  ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.clsid, kDocClass);
}

TEST(StorageFileTest, WritesVersionFourWhenAsked) {
  auto path = testing::TempDir() / "v4.cfb";
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(CreateDocfile(path, kCreate, CfbVersion::k4, root.GetAddressOf()), S_OK);
    // No Commit follows: in direct mode the release at the end of the scope saves the file.
    WriteSample(root.Get());
  }
  EXPECT_EQ(testing::OlefileListing(path), testing::ExpectedListing(*testing::SampleTree(), 4));
  {
    // Opening takes no version argument, so the save at the end of this scope has to take it from
    // the file itself.
    auto root = Open(path, kWrite);
    PutStream(root.Get(), u"More", {1});
  }
  // The header keeps its major version in two little-endian bytes at 0x1A, so the low byte is 4.
  EXPECT_EQ(ReadWholeFile(path).at(0x1A), 4) << "a version-4 file is saved back as version 4";
}

// A file made on commit: nothing is at its name (an old file stays whole)
// until the first commit writes it whole; released or reverted before
// that, it leaves nothing; an empty commit writes an empty file.
TEST(StorageFileTest, AFileMadeOnCommitAppearsOnlyWhole) {
  constexpr DWORD kTransacted = kCreate | STGM_TRANSACTED;
  const auto dir = testing::TempDir() / "on_commit";
  std::filesystem::create_directories(dir);
  ComPtr<IStorage> root;
  // Without STGM_TRANSACTED the request is refused, since a direct-mode file would have no single
  // moment at which to appear.
  EXPECT_EQ(CreateDocfileOnCommit(dir / "x.cfb", kCreate, CfbVersion::k3, root.GetAddressOf()),
            STG_E_INVALIDFLAG);
  EXPECT_EQ(CreateDocfileOnCommit(dir / "x.cfb", kTransacted | STGM_DELETEONRELEASE, CfbVersion::k3,
                                  root.GetAddressOf()),
            STG_E_INVALIDFLAG);

  const auto path = dir / "sample.cfb";
  {
    ASSERT_EQ(CreateDocfileOnCommit(path, kTransacted, CfbVersion::k3, root.GetAddressOf()), S_OK);
    WriteSample(root.Get());
    // The whole tree has been written by now, yet nothing shows at the path until the commit
    // below.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
  }
  EXPECT_EQ(testing::OlefileListing(path), testing::ExpectedListing(*testing::SampleTree(), 3));
  const std::vector<BYTE> old = ReadWholeFile(path);
  {
    // Over the old file: released without a commit, it leaves it as it was.
    ASSERT_EQ(CreateDocfileOnCommit(path, kTransacted, CfbVersion::k3, root.GetAddressOf()), S_OK);
    PutStream(root.Get(), u"Other", {1});
    root.reset();
  }
  // Comparing whole contents proves that neither the create call nor the dropped stream touched
  // the old file.
  EXPECT_EQ(ReadWholeFile(path), old);
  {
    // Reverted before its first commit: the empty file it started as.
    ASSERT_EQ(
        CreateDocfileOnCommit(dir / "empty.cfb", kTransacted, CfbVersion::k3, root.GetAddressOf()),
        S_OK);
    PutStream(root.Get(), u"Gone", {1});
    ASSERT_EQ(root->Revert(), S_OK);
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.cfb"));
    // A revert does not end the storage's life: the commit after it still writes a file, now
    // without the reverted stream.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
  }
  Create(dir / "made-empty.cfb");  // an empty file as creation writes it
  EXPECT_EQ(testing::OlefileListing(dir / "empty.cfb"),
            testing::OlefileListing(dir / "made-empty.cfb"));
  // A folder that cannot be written is found at the commit.
  ASSERT_EQ(
      CreateDocfileOnCommit(dir / "no" / "x.cfb", kTransacted, CfbVersion::k3, root.GetAddressOf()),
      S_OK);
  // Creating in a folder that does not exist succeeds above, because nothing on disk is touched
  // until now. The commit reports the problem and does not make the folder.
  EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_PATHNOTFOUND);
  root.reset();
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(StorageFileTest, FindsNamesIgnoringCaseAndKeepsTheirCase) {
  auto path = testing::TempDir() / "case.cfb";
  {
    auto root = Create(path);
    PutStream(root.Get(), u"CONTENTS", {1});
    PutStream(root.Get(), u"ＡＢＣ", {2});  // full-width letters have case too
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"Styles", kCreate, 0, 0, sub.GetAddressOf()), S_OK);
  }
  auto root = Open(path);
  EXPECT_EQ(GetStream(root.Get(), u"contents"), std::vector<BYTE>{1});
  // Full-width lower case finds the stream stored in full-width capitals, so case folding reaches
  // beyond ASCII.
  EXPECT_EQ(GetStream(root.Get(), u"ａｂｃ"), std::vector<BYTE>{2});
  ComPtr<IStorage> sub;
  EXPECT_EQ(root->OpenStorage(u"STYLES", nullptr, kRead, nullptr, 0, sub.GetAddressOf()), S_OK);
  ComPtr<IStream> s;
  ASSERT_EQ(root->OpenStream(u"Contents", nullptr, kRead, 0, s.GetAddressOf()), S_OK);
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  // The stored spelling comes back, not the one used to open the stream.
  EXPECT_EQ(std::u16string(stat.pwcsName), u"CONTENTS");
  CoTaskMemFree(stat.pwcsName);
  // The pointer still holds the stream opened above, so it is released before being reused. A
  // lookup takes the kind of element into account: the name exists, but as a storage.
  EXPECT_EQ(root->OpenStream(u"Styles", nullptr, kRead, 0, s.ReleaseAndGetAddressOf()),
            STG_E_FILENOTFOUND)
      << "a storage is not a stream";
}

TEST(StorageFileTest, RefusesInvalidAndDuplicateNames) {
  auto root = Create(testing::TempDir() / "names.cfb");
  PutStream(root.Get(), u"Taken", {1});
  // A directory entry holds 32 UTF-16 units including the terminator, so 31 is the longest name
  // and 32 is one too many.
  const std::u16string longest(31, u'x');
  const std::u16string too_long(32, u'x');
  // The first row sits on the length limit and the second just past it. The name starting with a
  // control character must pass, because property sets are stored under such names, and the last
  // row differs from the existing stream in case alone.
  const struct {
    const char16_t* name;
    HRESULT want;
  } cases[] = {
      {longest.c_str(), S_OK},
      {too_long.c_str(), STG_E_INVALIDNAME},
      {u"", STG_E_INVALIDNAME},
      {u"a/b", STG_E_INVALIDNAME},
      {u"a\\b", STG_E_INVALIDNAME},
      {u"a:b", STG_E_INVALIDNAME},
      {u"a!b", STG_E_INVALIDNAME},
      {u"\x05SummaryInformation", S_OK},
      {u"TAKEN", STG_E_FILEALREADYEXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    ComPtr<IStream> s;
    EXPECT_EQ(root->CreateStream(c.name, kWrite, 0, 0, s.GetAddressOf()), c.want);
    // The out pointer is set exactly when the call succeeds.
    EXPECT_EQ(!!s, c.want == S_OK);
    ComPtr<IStorage> sub;
    if (c.want == S_OK) {
      // Streams and storages share one set of names, so the stream has to go before a storage can
      // take the same one.
      ASSERT_EQ(root->DestroyElement(c.name), S_OK);
    }
    EXPECT_EQ(root->CreateStorage(c.name, kWrite, 0, 0, sub.GetAddressOf()), c.want);
  }
  // A null out pointer is reported even though the name is null too.
  EXPECT_EQ(root->CreateStream(nullptr, kWrite, 0, 0, nullptr), STG_E_INVALIDPOINTER);

  // STGM_CREATE replaces an element of the same name, whatever its case.
  ComPtr<IStream> old_stream, s;
  ASSERT_EQ(root->OpenStream(u"taken", nullptr, kRead, 0, old_stream.GetAddressOf()), S_OK);
  ASSERT_EQ(root->CreateStream(u"TAKEN", kCreate, 0, 0, s.GetAddressOf()), S_OK);
  BYTE b = 0;
  // The replaced stream's old handle does not move over to the new content; it reports that its
  // element is gone.
  EXPECT_EQ(old_stream->Read(&b, 1, nullptr), STG_E_REVERTED);
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"TAKEN");
  CoTaskMemFree(stat.pwcsName);
}

// Shorter names come first, and names of equal length are ordered by their upper-case form. So A
// and c precede Ba and bb, with A before C and BA before BB, whatever the order of creation.
TEST(StorageFileTest, EnumeratesInDirectoryOrder) {
  auto root = Create(testing::TempDir() / "enum.cfb");
  PutStream(root.Get(), u"bb", {1, 2});
  PutStream(root.Get(), u"A", {});
  PutStream(root.Get(), u"Ba", {3});
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage(u"c", kCreate, 0, 0, sub.GetAddressOf()), S_OK);

  ComPtr<IEnumSTATSTG> e;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, e.GetAddressOf()), S_OK);
  STATSTG got[8] = {};
  ULONG fetched = 0;
  // Eight were asked for and four exist, so the answer is S_FALSE with a count of 4.
  EXPECT_EQ(e->Next(8, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 4u);
  const struct {
    std::u16string name;
    DWORD type;
    ULONGLONG size;
  } want[] = {{u"A", STGTY_STREAM, 0},
              {u"c", STGTY_STORAGE, 0},
              {u"Ba", STGTY_STREAM, 1},
              {u"bb", STGTY_STREAM, 2}};
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(got[i].pwcsName, want[i].name);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].cbSize.QuadPart, want[i].size);
    CoTaskMemFree(got[i].pwcsName);
  }
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(3), S_OK);
  // After the reset, the first skip passes three of the four elements. One is left, so a second
  // skip of three falls short and says so.
  EXPECT_EQ(e->Skip(3), S_FALSE);
  // The first argument is reserved and has to be zero.
  EXPECT_EQ(root->EnumElements(1, nullptr, 0, e.ReleaseAndGetAddressOf()), STG_E_INVALIDPARAMETER);
}

TEST(StorageFileTest, DestroysAndRenamesElements) {
  auto path = testing::TempDir() / "edit.cfb";
  {
    auto root = Create(path);
    WriteSample(root.Get());
    ComPtr<IStorage> sub;
    // Opened before its element is destroyed, to see what a handle does once its storage is gone.
    ASSERT_EQ(root->OpenStorage(u"workspace", nullptr, kWrite, nullptr, 0, sub.GetAddressOf()),
              S_OK);
    EXPECT_EQ(root->DestroyElement(u"WORKSPACE"), S_OK);
    // The null out pointer is reported first, although the storage is gone as well; the next call,
    // with a real pointer, gets the other error.
    EXPECT_EQ(sub->CreateStream(u"x", kCreate, 0, 0, nullptr), STG_E_INVALIDPOINTER);
    ComPtr<IStream> s;
    EXPECT_EQ(sub->CreateStream(u"x", kCreate, 0, 0, s.GetAddressOf()), STG_E_REVERTED);
    EXPECT_EQ(root->DestroyElement(u"Workspace"), STG_E_FILENOTFOUND);

    EXPECT_EQ(root->RenameElement(u"contents", u"Body"), S_OK);
    // The new name matches the element itself when case is ignored, and that must not count as a
    // clash.
    EXPECT_EQ(root->RenameElement(u"Body", u"BODY"), S_OK) << "a change of case only";
    // This is a real clash: the sample has a stream named Empty, and rename does not replace an
    // element in its way.
    EXPECT_EQ(root->RenameElement(u"BODY", u"empty"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->RenameElement(u"nothing", u"x"), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->RenameElement(u"BODY", u"bad/name"), STG_E_INVALIDNAME);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  auto root = Open(path);
  EXPECT_EQ(GetStream(root.Get(), u"BODY"), (std::vector<BYTE>{0, 1, 0, 2, 0xFF, 0, 0}));
  ComPtr<IStorage> sub;
  EXPECT_EQ(root->OpenStorage(u"Workspace", nullptr, kRead, nullptr, 0, sub.GetAddressOf()),
            STG_E_FILENOTFOUND);
}

TEST(StorageFileTest, ReadOnlyStoragesRefuseChanges) {
  auto path = testing::TempDir() / "ro.cfb";
  Create(path);
  {
    auto root = Open(path, kWrite);
    PutStream(root.Get(), u"S", {1});
  }
  auto before = ReadWholeFile(path);
  {
    auto root = Open(path, kRead);
    ComPtr<IStream> s;
    EXPECT_EQ(root->CreateStream(u"T", kWrite, 0, 0, s.GetAddressOf()), STG_E_ACCESSDENIED);
    // A stream cannot be opened with more access than its storage has.
    EXPECT_EQ(root->OpenStream(u"S", nullptr, kWrite, 0, s.GetAddressOf()), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStream(u"S", nullptr, kRead, 0, s.GetAddressOf()), S_OK);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    // The argument is a zero size, which would empty the stream if it were let through.
    EXPECT_EQ(s->SetSize(ULARGE_INTEGER{}), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(u"S"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->SetClass(kDocClass), STG_E_ACCESSDENIED);
  }
  // Equal bytes show that releasing a read-only storage writes nothing back, even after refused
  // changes.
  EXPECT_EQ(ReadWholeFile(path), before);
}

TEST(StorageFileTest, OpenAndCreateReportFileProblems) {
  auto dir = testing::TempDir();
  ComPtr<IStorage> s;
  EXPECT_EQ(StgOpenStorage(U16(dir / "missing.cfb").c_str(), nullptr, kRead, nullptr, 0,
                           s.GetAddressOf()),
            STG_E_FILENOTFOUND);
  // The unnamed stream object closes at the end of the statement, so the text is on disk before
  // the next call opens it.
  std::ofstream(dir / "text.txt") << "not a compound file at all, just some text to read";
  EXPECT_EQ(
      StgOpenStorage(U16(dir / "text.txt").c_str(), nullptr, kRead, nullptr, 0, s.GetAddressOf()),
      STG_E_FILEALREADYEXISTS);
  // A file of another kind is an answer, not an error, hence S_FALSE.
  EXPECT_EQ(StgIsStorageFile(U16(dir / "text.txt").c_str()), S_FALSE);

  auto good = dir / "good.cfb";
  Create(good);
  EXPECT_EQ(StgIsStorageFile(U16(good).c_str()), S_OK);
  EXPECT_EQ(StgCreateDocfile(U16(good).c_str(), kWrite, 0, s.GetAddressOf()),
            STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgCreateDocfile(U16(dir / "new.cfb").c_str(), kRead, 0, s.GetAddressOf()),
            STG_E_INVALIDFLAG);
  // The two access flags are 1 and 2; together they make 3, which is not an access mode.
  EXPECT_EQ(StgCreateDocfile(U16(dir / "new.cfb").c_str(), STGM_WRITE | STGM_READWRITE, 0,
                             s.GetAddressOf()),
            STG_E_INVALIDFLAG);
  EXPECT_EQ(StgCreateDocfile(U16(dir / "no" / "new.cfb").c_str(), kCreate, 0, s.GetAddressOf()),
            STG_E_PATHNOTFOUND);

  auto damaged = ReadWholeFile(good);
  // 700 bytes keep the 512-byte header whole and 188 bytes of the first sector. The file is still
  // recognized as compound, so it is reported as corrupt and not as another kind of file.
  damaged.resize(700);
  WriteFileAtomically(dir / "cut.cfb", damaged);
  EXPECT_EQ(
      StgOpenStorage(U16(dir / "cut.cfb").c_str(), nullptr, kRead, nullptr, 0, s.GetAddressOf()),
      STG_E_DOCFILECORRUPT);
}

TEST(StorageFileTest, DirectModeSavesOnReleaseAndTransactedModeOnCommitOnly) {
  auto path = testing::TempDir() / "modes.cfb";
  {
    auto root = Create(path);
    ComPtr<IStream> s;
    ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, s.GetAddressOf()), S_OK);
    // The stream now holds the last reference into the file. The write below still succeeds, and
    // the file is saved with it when the stream goes at the end of the scope.
    root.reset();
    ASSERT_EQ(s->Write("late", 4, nullptr), S_OK) << "the stream outlives its storage";
  }
  EXPECT_EQ(GetStream(Open(path).Get(), u"S"), (std::vector<BYTE>{'l', 'a', 't', 'e'}));

  {
    auto root = Open(path, kWrite | STGM_TRANSACTED);
    PutStream(root.Get(), u"Dropped", {1});
    // Revert drops the pending stream but leaves the storage usable, as the writes after it show.
    ASSERT_EQ(root->Revert(), S_OK);
    ComPtr<IStream> s;
    EXPECT_EQ(root->OpenStream(u"Dropped", nullptr, kRead, 0, s.GetAddressOf()),
              STG_E_FILENOTFOUND);
    PutStream(root.Get(), u"Kept", {2});
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Added after the last commit, so the release at the end of the scope discards it.
    PutStream(root.Get(), u"Uncommitted", {3});
  }
  auto root = Open(path);
  EXPECT_EQ(GetStream(root.Get(), u"Kept"), std::vector<BYTE>{2});
  ComPtr<IStream> s;
  EXPECT_EQ(root->OpenStream(u"Uncommitted", nullptr, kRead, 0, s.GetAddressOf()),
            STG_E_FILENOTFOUND);
}

// A null name asks for a temporary file, whose path is known only through Stat. A commit puts it
// on disk, yet the release still removes it.
TEST(StorageFileTest, TemporaryDocfileGoesAwayOnRelease) {
  ComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, root.GetAddressOf()), S_OK);
  STATSTG stat{};
  ASSERT_EQ(root->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  std::filesystem::path path(ToUtf8(stat.pwcsName));
  CoTaskMemFree(stat.pwcsName);
  PutStream(root.Get(), u"S", {1});
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  EXPECT_TRUE(std::filesystem::exists(path));
  root.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(StorageFileTest, RefusesStreamsPastTheFormatLimit) {
  auto root = Create(testing::TempDir() / "big.cfb");
  ComPtr<IStream> s;
  ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, s.GetAddressOf()), S_OK);
  ULARGE_INTEGER size{};
  // One byte past the limit is enough to be refused. The limit depends on the format version, and
  // the test creates version 3.
  size.QuadPart = MaxCompoundFileSize(CfbVersion::k3) + 1;
  EXPECT_EQ(s->SetSize(size), STG_E_DOCFILETOOLARGE);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(MaxCompoundFileSize(CfbVersion::k3));
  // Seeking to the limit itself is allowed; the error belongs to the write that would end one byte
  // beyond it.
  ASSERT_EQ(s->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  // Starts at 7 so that the check for 0 proves the failed write sets the count.
  ULONG written = 7;
  EXPECT_EQ(s->Write("x", 1, &written), STG_E_DOCFILETOOLARGE);
  EXPECT_EQ(written, 0u);
}

TEST(StorageFileTest, CopiesAndMovesElementsBetweenFiles) {
  auto dir = testing::TempDir();
  auto source = Create(dir / "from.cfb");
  WriteSample(source.Get());
  auto target = Create(dir / "to.cfb");
  // The source has not been committed, so the copy comes from its current content and not from its
  // file.
  ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, target.Get()), S_OK);
  ASSERT_EQ(target->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(testing::OlefileListing(dir / "to.cfb"),
            testing::ExpectedListing(*testing::SampleTree(), 3));

  ComPtr<IStorage> sub;
  ASSERT_EQ(source->OpenStorage(u"Workspace", nullptr, kWrite, nullptr, 0, sub.GetAddressOf()),
            S_OK);
  // Workspace lies inside the source, so copying would add to the tree being copied.
  EXPECT_EQ(source->CopyTo(0, nullptr, nullptr, sub.Get()), STG_E_ACCESSDENIED)
      << "a storage cannot be copied into itself";

  // A flag value of 0 means move, not copy. The source name is found ignoring case, and the
  // element takes the new name in the target.
  ASSERT_EQ(source->MoveElementTo(u"contents", target.Get(), u"Moved", 0), S_OK);
  EXPECT_EQ(GetStream(target.Get(), u"Moved"), (std::vector<BYTE>{0, 1, 0, 2, 0xFF, 0, 0}));
  ComPtr<IStream> gone;
  EXPECT_EQ(source->OpenStream(u"CONTENTS", nullptr, kRead, 0, gone.GetAddressOf()),
            STG_E_FILENOTFOUND);
}

// A process that dies while saving leaves the previous file whole.
TEST(StorageFileTest, SaveKilledBeforeRenameLeavesTheOldFile) {
  auto path = testing::TempDir() / "crash.cfb";
  {
    auto root = Create(path);
    WriteSample(root.Get());
  }
  const auto before = ReadWholeFile(path);
  // The child gets its own copy of the process, so neither the size limit nor the fatal signal
  // reaches the test runner.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto root = Open(path, kWrite);
    PutStream(root.Get(), u"Huge", std::vector<BYTE>(1 << 20, 0x5A));
    // The limit is 65536 bytes and the stream is 1048576, so the save has to cross it partway
    // through writing.
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    root->Commit(STGC_DEFAULT);  // dies of SIGXFSZ while writing
    // Reached only if the save survived. It ends the child without running the remaining tests or
    // exit handlers, and the parent's signal check then fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  // Byte-for-byte equality means the interrupted save never wrote into the old file.
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(testing::OlefileListing(path), testing::ExpectedListing(*testing::SampleTree(), 3));
}

}  // namespace
}  // namespace pellam
