// Persistence between real processes: an object of the test server saves
// into, and loads from, a stream and a storage of this process through
// IPersistStream and IPersistStorage; its calls on them come back here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"
#include "platform/storage/tests/cfb_fixture.h"
#include "platform/storage/tests/persist_server_ids.h"
#include "platform/storage/tests/style_record.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

const std::string kServer = std::string(PELLAM_BIN_DIR) + "/" + persist_server::kProgram;
using testing::kCreate;
using testing::kRead;

// The summary-information title of `storage`, read in this process.
std::u16string SummaryTitle(IStorage* storage) {
  ComPtr<IPropertySetStorage> sets;
  EXPECT_EQ(storage->QueryInterface(IID_IPropertySetStorage,
                                    reinterpret_cast<void**>(sets.GetAddressOf())),
            S_OK);
  ComPtr<IPropertyStorage> summary;
  if (!sets || FAILED(sets->Open(FMTID_SummaryInformation, kRead, summary.GetAddressOf())))
    return {};
  PROPSPEC key{};
  key.ulKind = PRSPEC_PROPID;
  key.propid = PIDSI_TITLE;
  // Initialised before the call so that PropVariantClear has a valid value to work on even if
  // nothing was read.
  PROPVARIANT value;
  PropVariantInit(&value);
  std::u16string title;
  // ReadMultiple returns S_FALSE, a success code, when the property is absent, hence the test for
  // S_OK. The title is copied before PropVariantClear frees the string.
  if (summary->ReadMultiple(1, &key, &value) == S_OK && value.vt == VT_LPWSTR)
    title = value.pwszVal;
  PropVariantClear(&value);
  return title;
}

class PersistProcessTest : public ::testing::Test {
 protected:
  // The server must be registered before CreateRecord can look up its ProgID, and both processes
  // call RegisterStorageIdl before storage interfaces pass between them. The static result keeps
  // COM initialised a single time if the suite is run again in one process.
  static void SetUpTestSuite() {
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    ASSERT_EQ(std::system((kServer + " -RegServer").c_str()), 0);
    RegisterStorageIdl();
  }

  // Goes from ProgID to CLSID to object. CLSCTX_LOCAL_SERVER rules out an object living in this
  // process. On failure the test is marked failed but goes on, so a caller has to check the
  // pointer.
  template <typename I>
  static ComPtr<I> CreateRecord() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(persist_server::kProgId, &clsid), S_OK);
    ComPtr<I> record;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, I::kIid,
                               reinterpret_cast<void**>(record.GetAddressOf())),
              S_OK);
    return record;
  }
};

TEST_F(PersistProcessTest, ServerObjectSavesIntoOurStream) {
  auto persist = CreateRecord<IPersistStream>();
  ASSERT_TRUE(persist);
  CLSID clsid{};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, testing::kStyleRecordClass);
  // S_OK means unsaved changes and S_FALSE none; a new record starts dirty, and saving with TRUE
  // clears the mark.
  EXPECT_EQ(persist->IsDirty(), S_OK);

  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
  ASSERT_EQ(persist->Save(mine.Get(), TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  std::vector<BYTE> bytes;
  ASSERT_EQ(ReadStreamBytes(mine.Get(), &bytes), S_OK);
  ASSERT_GT(bytes.size(), 11u);
  // Four bytes come before the record's data. Seven fixed bytes follow, among them 0 and 0xFF,
  // which text handling on the way would spoil, and the server's process id in digits starts at
  // 11: for id 1234 the whole is 15 bytes.
  const std::vector<BYTE> head(bytes.begin() + 4, bytes.begin() + 11);
  EXPECT_EQ(head, (std::vector<BYTE>{'s', 't', 0, 'y', 0xFF, 'e', ':'}));
  const std::string pid(bytes.begin() + 11, bytes.end());
  EXPECT_NE(pid, std::to_string(::getpid())) << "written by another process";
  ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, bytes.size());

  // A second object loads what the first saved, then saves it back.
  auto other = CreateRecord<IPersistStream>();
  LARGE_INTEGER start{};
  // Load reads on from the current position, so the stream is rewound once; the second Load starts
  // where the first stopped and finds no data.
  ASSERT_EQ(mine->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(other->Load(mine.Get()), S_OK);
  EXPECT_EQ(other->Load(mine.Get()), STG_E_READFAULT) << "nothing left to read";
  ComPtr<IStream> copy;
  ASSERT_EQ(CreateMemoryStream(copy.GetAddressOf()), S_OK);
  ASSERT_EQ(other->Save(copy.Get(), FALSE), S_OK);
  std::vector<BYTE> again;
  ASSERT_EQ(ReadStreamBytes(copy.Get(), &again), S_OK);
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(other->Save(nullptr, FALSE), E_POINTER);
}

TEST_F(PersistProcessTest, ServerObjectSavesIntoOurCompoundFile) {
  auto persist = CreateRecord<IPersistStorage>();
  ASSERT_TRUE(persist);
  auto path = testing::TempDir() / "persisted.cfb";
  {
    // The inner scope releases the storage, opened for exclusive use, before the same path is
    // opened again.
    ComPtr<IStorage> file;
    ASSERT_EQ(StgCreateDocfile(ToUtf16(path.string()).c_str(), kCreate, 0, file.GetAddressOf()),
              S_OK);
    ASSERT_EQ(persist->Save(file.Get(), FALSE), S_OK);
    // After Save the record may not write to its storage until SaveCompleted; null means that it
    // keeps the storage it had. Committing is left to this side, which owns the file.
    ASSERT_EQ(persist->SaveCompleted(nullptr), S_OK);
    ASSERT_EQ(file->Commit(STGC_DEFAULT), S_OK);
  }
  ComPtr<IStorage> file;
  ASSERT_EQ(StgOpenStorage(ToUtf16(path.string()).c_str(), nullptr, kRead, nullptr, 0,
                           file.GetAddressOf()),
            S_OK);
  STATSTG stat{};
  ASSERT_EQ(file->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.clsid, testing::kStyleRecordClass);
  ComPtr<IStream> style;
  ASSERT_EQ(file->OpenStream(u"style", nullptr, kRead, 0, style.GetAddressOf()), S_OK);
  std::vector<BYTE> bytes;
  ASSERT_EQ(ReadStreamBytes(style.Get(), &bytes), S_OK);
  EXPECT_GT(bytes.size(), 11u);
  EXPECT_EQ(SummaryTitle(file.Get()), testing::kStyleRecordTitle);

  auto other = CreateRecord<IPersistStorage>();
  ASSERT_EQ(other->Load(file.Get()), S_OK);
  // The same object is asked for its stream form, so that what it loaded from the storage can be
  // compared with the bytes of the style stream.
  ComPtr<IPersistStream> as_stream;
  ASSERT_EQ(other.As(&as_stream), S_OK);
  ComPtr<IStream> copy;
  ASSERT_EQ(CreateMemoryStream(copy.GetAddressOf()), S_OK);
  ASSERT_EQ(as_stream->Save(copy.Get(), FALSE), S_OK);
  std::vector<BYTE> again;
  ASSERT_EQ(ReadStreamBytes(copy.Get(), &again), S_OK);
  EXPECT_EQ(again, bytes);
}

}  // namespace
}  // namespace pellam
