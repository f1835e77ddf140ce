// Behaviour every IStream of ours shares, checked on each kind: memory
// streams, file streams and streams inside a compound file.
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/win_error.h"
#include "platform/com/co_task_mem.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/file_stream.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"
#include "platform/storage/tests/cfb_fixture.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Signed, since Seek also moves backwards from the end or from the current position.
LARGE_INTEGER Offset(LONGLONG v) {
  LARGE_INTEGER li{};
  li.QuadPart = v;
  return li;
}

ULARGE_INTEGER Size(ULONGLONG v) {
  ULARGE_INTEGER li{};
  li.QuadPart = v;
  return li;
}

// Returns the whole stream wherever its pointer stands, so callers need not seek to the start
// first. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::vector<BYTE> ReadAll(IStream* s) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(ReadStreamBytes(s, &bytes), S_OK);
  return bytes;
}

// One parameter of the suite. The name ends up in the test names, so it must stay unique even with
// its spaces removed.
struct StreamKind {
  const char* name;
  // Makes an empty read/write stream; `keep` holds whatever must outlive it.
  std::function<ComPtr<IStream>(ComPtr<IUnknown>& keep)> make;
};

// Each factory returns a value and so can only record failures with EXPECT. It still returns after
// one, and SetUp then stops the test if the stream is null.
const StreamKind kKinds[] = {
    {"memory",
     [](ComPtr<IUnknown>&) {
       ComPtr<IStream> s;
       EXPECT_EQ(CreateMemoryStream(s.GetAddressOf()), S_OK);
       return s;
     }},
    {"file",
     [](ComPtr<IUnknown>&) {
       ComPtr<IStream> s;
       auto path = ToUtf16((testing::TempDir() / "stream.bin").string());
       // STGM_CREATE replaces a file already at this path, so the stream starts empty whatever was
       // there before.
       EXPECT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_CREATE | STGM_READWRITE, 0, TRUE,
                                        nullptr, s.GetAddressOf()),
                 S_OK);
       return s;
     }},
    {"compound file",
     [](ComPtr<IUnknown>& keep) {
       ComPtr<IStorage> storage;
       auto path = ToUtf16((testing::TempDir() / "doc.cfb").string());
       EXPECT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                  0, storage.GetAddressOf()),
                 S_OK);
       ComPtr<IStream> s;
       EXPECT_EQ(storage->CreateStream(u"S", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       s.GetAddressOf()),
                 S_OK);
       // The local pointer lets go of the storage on return, so the fixture takes a reference to
       // keep the storage open for as long as the stream is in use.
       keep = storage.Get();
       return s;
     }},
};

// Gives each test a fresh, empty stream of the kind under test.
class StreamTest : public ::testing::TestWithParam<StreamKind> {
 protected:
  void SetUp() override {
    stream_ = GetParam().make(keep_);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the stream
    // without checking it.
    ASSERT_TRUE(stream_);
  }
  // Declared before the stream because members are destroyed in reverse order: the stream goes
  // first, then the storage it lives in.
  ComPtr<IUnknown> keep_;
  ComPtr<IStream> stream_;
};

TEST_P(StreamTest, WritesAndReadsBackBinaryData) {
  // Zeros in the middle and at the end, and 0xFF, would show up any handling of the bytes as text.
  const BYTE data[] = {0, 1, 0, 0xFF, 'a', 0};
  ULONG written = 0;
  ASSERT_EQ(stream_->Write(data, sizeof data, &written), S_OK);
  EXPECT_EQ(written, sizeof data);

  ULARGE_INTEGER pos{};
  // The write left the pointer at 6, so without this seek the read would find nothing.
  ASSERT_EQ(stream_->Seek(Offset(0), STREAM_SEEK_SET, &pos), S_OK);
  BYTE back[16] = {};
  ULONG read = 0;
  ASSERT_EQ(stream_->Read(back, sizeof back, &read), S_OK);
  EXPECT_EQ(read, sizeof data) << "a read past the end gives what there is";
  EXPECT_EQ(std::vector<BYTE>(back, back + read), std::vector<BYTE>(data, data + sizeof data));
  // At the end a read still succeeds and reports 0 bytes, so callers must look at the count and
  // not at the result code.
  ASSERT_EQ(stream_->Read(back, sizeof back, &read), S_OK);
  EXPECT_EQ(read, 0u);
}

TEST_P(StreamTest, SeeksFromEachOriginAndRefusesNegativePositions) {
  ASSERT_EQ(stream_->Write("abcdef", 6, nullptr), S_OK);
  ULARGE_INTEGER pos{};
  // The pointer goes 6 - 2 = 4, then 4 - 1 = 3. The next move would give 3 - 4 = -1 and is
  // refused, as is 7, which is no seek origin.
  EXPECT_EQ(stream_->Seek(Offset(-2), STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 4u);
  EXPECT_EQ(stream_->Seek(Offset(-1), STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 3u);
  EXPECT_EQ(stream_->Seek(Offset(-4), STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream_->Seek(Offset(0), 7, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream_->Seek(Offset(0), STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 3u) << "a refused seek leaves the pointer";

  // Writing past the end fills the gap with zeros.
  ASSERT_EQ(stream_->Seek(Offset(8), STREAM_SEEK_SET, nullptr), S_OK);
  // The data ends at 6 and the pointer is at 8, so bytes 6 and 7 become the gap and the size grows
  // to 9.
  ASSERT_EQ(stream_->Write("z", 1, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream_.Get()), (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 'z'}));
}

TEST_P(StreamTest, SetSizeStatAndClone) {
  ASSERT_EQ(stream_->Write("abcdef", 6, nullptr), S_OK);
  // Cutting to 3 and then growing to 5 must give zeros at 3 and 4; the old 'd' and 'e' may not
  // come back.
  ASSERT_EQ(stream_->SetSize(Size(3)), S_OK);
  STATSTG stat{};
  ASSERT_EQ(stream_->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  // With STATFLAG_NONAME no name is allocated, so there is nothing to free here.
  EXPECT_EQ(stat.pwcsName, nullptr);
  ASSERT_EQ(stream_->SetSize(Size(5)), S_OK);
  EXPECT_EQ(ReadAll(stream_.Get()), (std::vector<BYTE>{'a', 'b', 'c', 0, 0}));

  ASSERT_EQ(stream_->Seek(Offset(1), STREAM_SEEK_SET, nullptr), S_OK);
  ComPtr<IStream> clone;
  ASSERT_EQ(stream_->Clone(clone.GetAddressOf()), S_OK);
  char c = 0;
  ASSERT_EQ(clone->Read(&c, 1, nullptr), S_OK);
  EXPECT_EQ(c, 'b') << "the clone starts at the original's position";
  // The clone's read moved only its own pointer, to 2. The original is still at 1, so 'X' replaces
  // the 'b'.
  ASSERT_EQ(stream_->Write("X", 1, nullptr), S_OK);
  ASSERT_EQ(clone->Seek(Offset(1), STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(clone->Read(&c, 1, nullptr), S_OK);
  EXPECT_EQ(c, 'X') << "clones share the bytes";

  // Region locking is not supported by these streams, and each kind must say so with the same
  // code.
  EXPECT_EQ(stream_->LockRegion(Size(0), Size(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream_->UnlockRegion(Size(0), Size(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream_->Commit(STGC_DEFAULT), S_OK);
}

TEST_P(StreamTest, CopiesPartOfItselfToAnotherStream) {
  ASSERT_EQ(stream_->Write("0123456789", 10, nullptr), S_OK);
  ASSERT_EQ(stream_->Seek(Offset(2), STREAM_SEEK_SET, nullptr), S_OK);
  ComPtr<IStream> target;
  ASSERT_EQ(CreateMemoryStream(target.GetAddressOf()), S_OK);
  ULARGE_INTEGER read{}, written{};
  // Copying starts at the source's pointer: from 2, five bytes give "23456" and leave the pointer
  // at 7. The second copy asks for 100 but finds only the three bytes "789".
  ASSERT_EQ(stream_->CopyTo(target.Get(), Size(5), &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 5u);
  EXPECT_EQ(written.QuadPart, 5u);
  EXPECT_EQ(ReadAll(target.Get()), (std::vector<BYTE>{'2', '3', '4', '5', '6'}));
  ASSERT_EQ(stream_->CopyTo(target.Get(), Size(100), &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 3u) << "copying stops at the end";
  EXPECT_EQ(stream_->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
}

// gtest does not allow spaces in test names, so "compound file" becomes "compoundfile".
INSTANTIATE_TEST_SUITE_P(AllKinds, StreamTest, ::testing::ValuesIn(kKinds), [](const auto& info) {
  std::string name = info.param.name;
  std::erase(name, ' ');
  return name;
});

TEST(MemoryStreamTest, StartsWithGivenBytesAndReadStreamBytesKeepsThePointer) {
  const std::vector<BYTE> initial = {9, 0, 8};
  ComPtr<IStream> s;
  ASSERT_EQ(CreateMemoryStream(initial, s.GetAddressOf()), S_OK);
  // Preset to a value other than the expected 9, so a read that stores nothing cannot pass.
  BYTE first = 0xAA;
  ASSERT_EQ(s->Read(&first, 1, nullptr), S_OK);
  EXPECT_EQ(first, 9);
  EXPECT_EQ(ReadAll(s.Get()), initial);
  ULARGE_INTEGER pos{};
  ASSERT_EQ(s->Seek(Offset(0), STREAM_SEEK_CUR, &pos), S_OK);
  // Still 1, from the single byte read above, although ReadAll returned all three bytes in
  // between.
  EXPECT_EQ(pos.QuadPart, 1u);
}

TEST(FileStreamTest, OpensCreatesAndRefusesAsAsked) {
  auto path = ToUtf16((testing::TempDir() / "f.bin").string());
  ComPtr<IStream> s;
  // With the create argument FALSE a missing file is an error, so this must run before the file is
  // made below.
  EXPECT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_READ, 0, FALSE, nullptr, s.GetAddressOf()),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_WRITE, 0, TRUE, nullptr, s.GetAddressOf()),
            S_OK);
  ASSERT_EQ(s->Write("data", 4, nullptr), S_OK);
  ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
  // Releases the writing stream before the path is opened again.
  s.reset();
  EXPECT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_WRITE, 0, TRUE, nullptr, s.GetAddressOf()),
            HRESULT_FROM_WIN32(ERROR_FILE_EXISTS))
      << "create without STGM_CREATE keeps an existing file";

  ASSERT_EQ(SHCreateStreamOnFileEx(path.c_str(), STGM_READ, 0, FALSE, nullptr, s.GetAddressOf()),
            S_OK);
  EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  // Also shows that the refused create and the refused write left the contents alone.
  EXPECT_EQ(ReadAll(s.Get()), (std::vector<BYTE>{'d', 'a', 't', 'a'}));
  STATSTG stat{};
  ASSERT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(std::u16string(stat.pwcsName), path);
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  // STATFLAG_DEFAULT makes Stat allocate the name, and the caller has to free it.
  CoTaskMemFree(stat.pwcsName);
}

}  // namespace
}  // namespace pellam
