// Workspace parts read back through the compound-file reader, stream by
// stream and byte by byte; the engine records asked once per job; failures
// that leave no file; and the two pieces of the engine records that need no
// engine (names and the saved style).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "batch/documents/engine_info.h"
#include "batch/documents/file_exceptions.h"
#include "batch/documents/text_doc.h"
#include "batch/documents/workspace_part_writer.h"
#include "framework/styles/style_store.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"

namespace pellam::batch {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Little-endian 32-bit values and UTF-16LE texts, as the streams hold them.
struct ByteBuilder {
  Bytes bytes;
  ByteBuilder& Int(std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  ByteBuilder& Ints(std::initializer_list<std::int32_t> values) {
    for (std::int32_t value : values) Int(value);
    return *this;
  }
  ByteBuilder& Text(std::u16string_view text) {
    for (char16_t unit : text) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
  }
};

// The streams of a compound file by name, in the order the file lists them.
std::vector<std::pair<std::u16string, Bytes>> ReadStreams(const fs::path& path) {
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgOpenStorage(path.u16string().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                           nullptr, 0, storage.GetAddressOf()),
            S_OK);
  std::vector<std::pair<std::u16string, Bytes>> streams;
  if (!storage) return streams;
  for (const char16_t* name :
       {u"SrcText", u"TrgText", u"TranslationEngineInfo3", u"TranslationEngineInfo",
        u"SentenceBoundaries", u"DictionarySourceInfo", u"DictionaryNames"}) {
    ComPtr<IStream> stream;
    if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   stream.GetAddressOf()))) {
      ADD_FAILURE() << "no stream";
      continue;
    }
    std::vector<BYTE> bytes;
    EXPECT_EQ(ReadStreamBytes(stream.Get(), &bytes), S_OK);
    streams.emplace_back(name, Bytes(bytes.begin(), bytes.end()));
  }
  return streams;
}

WorkspacePartWriter::EngineRecords Records() {
  return {ByteBuilder().Text(u"Japanese to ChineseT").Int(0x11223344).bytes,
          ByteBuilder().Text(u"Engine").bytes,
          WorkspacePartWriter::DictionaryNamesRecord({u"A", u"B"})};
}

class WorkspacePartWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(std::getenv("TMPDIR")) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

TEST_F(WorkspacePartWriterTest, EveryStreamHoldsExactlyItsFields) {
  // Sources of 5 and 3 characters, translations of 4 and 6; the second
  // sentence has a record with an attribute block and one without.
  std::vector<TranslatedSentence> sentences(2);
  sentences[0] = {u"abcde", u"wxyz", {}, {}};
  sentences[1] = {u"fgh", u"uvwxyz", {}, {}};
  sentences[1].words.emplace_back(std::vector<engine::TextRange>{{0, 2}, {2, 1}},
                                  std::vector<engine::TextRange>{{1, 3}},
                                  engine::WordAttributes{7, 2, 11, 12});
  sentences[1].words.emplace_back(std::vector<engine::TextRange>{},
                                  std::vector<engine::TextRange>{{5, 1}},
                                  engine::WordAlignment::AttributeBlock());
  const fs::path part = folder_ / "report-000.peldoc";
  WorkspacePartWriter writer(Records);
  writer.Write(sentences, part);

  const std::vector<std::pair<std::u16string, Bytes>> expected = {
      {u"SrcText", ByteBuilder().Text(u"abcdefgh").bytes},
      {u"TrgText", ByteBuilder().Text(u"wxyzuvwxyz").bytes},
      {u"TranslationEngineInfo3", Records().engine_info3},
      {u"TranslationEngineInfo", Records().engine_info},
      {u"SentenceBoundaries", ByteBuilder().Int(2).Int(5).Int(9).Int(4).Int(11).bytes},
      {u"DictionarySourceInfo", ByteBuilder()
                                    .Ints({1, 2})              // sentence 1, two records
                                    .Ints({2, 0, 2, 2, 1})     // source ranges
                                    .Ints({1, 1, 3})           // target ranges
                                    .Ints({16, 7, 2, 11, 12})  // the block
                                    .Ints({0})                 // no source range
                                    .Ints({1, 5, 1})           // target range
                                    .Ints({16, 0, 0, 0, 0})    // no block: zeros
                                    .Ints({-1})
                                    .bytes},
      {u"DictionaryNames",
       ByteBuilder().Int(2).Int(2).Text(std::u16string(u"A\0B\0", 4)).Int(0).Int(1).bytes},
  };
  EXPECT_EQ(ReadStreams(part), expected);
}

TEST_F(WorkspacePartWriterTest, SmallCasesOfTheRecords) {
  EXPECT_EQ(WorkspacePartWriter::DictionaryNamesRecord({}), ByteBuilder().Int(0).Int(0).bytes);
  // A part of sentences without records has only the end mark; indexes
  // count from 0 in each part.
  WorkspacePartWriter writer(Records);
  std::vector<TranslatedSentence> sentences(1);
  sentences[0] = {u"x", u"", {}, {}};
  writer.Write(sentences, folder_ / "a.peldoc");
  const auto streams = ReadStreams(folder_ / "a.peldoc");
  ASSERT_EQ(streams.size(), 7U);
  EXPECT_EQ(streams[1].second, Bytes());
  EXPECT_EQ(streams[4].second, ByteBuilder().Int(1).Int(1).Int(0).bytes);
  EXPECT_EQ(streams[5].second, ByteBuilder().Int(-1).bytes);
  sentences[0].words.emplace_back(std::vector<engine::TextRange>{{0, 1}},
                                  std::vector<engine::TextRange>{},
                                  engine::WordAlignment::AttributeBlock());
  writer.Write(sentences, folder_ / "b.peldoc");
  EXPECT_EQ(ReadStreams(folder_ / "b.peldoc")[5].second,
            ByteBuilder().Ints({0, 1, 1, 0, 1, 0, 16, 0, 0, 0, 0, -1}).bytes);
}

TEST_F(WorkspacePartWriterTest, RecordsAreReadOnceAndOnlyForAPartWithSentences) {
  int reads = 0;
  WorkspacePartWriter writer([&] {
    ++reads;
    return Records();
  });
  writer.Write({}, folder_ / "empty.peldoc");
  EXPECT_FALSE(fs::exists(folder_ / "empty.peldoc"));
  EXPECT_EQ(reads, 0);
  // An existing file is replaced, not appended to.
  std::ofstream(folder_ / "p-001.peldoc") << "not a compound file";
  for (const char* name : {"p-000.peldoc", "p-001.peldoc"})
    writer.Write({{u"s", u"t", {}, {}}}, folder_ / name);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ReadStreams(folder_ / "p-001.peldoc")[0].second, ByteBuilder().Text(u"s").bytes);
}

TEST_F(WorkspacePartWriterTest, APartThatFailsLeavesNoFile) {
  const std::vector<TranslatedSentence> sentences = {{u"s", u"t", {}, {}}};
  // The records cannot be read: nothing is made.
  WorkspacePartWriter no_engine(
      []() -> WorkspacePartWriter::EngineRecords { throw HresultException(E_NOINTERFACE); });
  EXPECT_THROW(no_engine.Write(sentences, folder_ / "a.peldoc"), HresultException);
  EXPECT_TRUE(fs::is_empty(folder_));
  // A folder that cannot be written: neither the part nor a temporary file.
  if (::geteuid() != 0) {
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    WorkspacePartWriter writer(Records);
    EXPECT_THROW(writer.Write(sentences, folder_ / "b.peldoc"), HresultException);
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(folder_));
  }
  // A file that cannot be created: its folder is missing.
  WorkspacePartWriter writer(Records);
  EXPECT_THROW(writer.Write(sentences, folder_ / "missing" / "c.peldoc"), HresultException);
  EXPECT_TRUE(fs::is_empty(folder_));
}

// How a document takes a part that fails: storage failures are failed
// writes of the output (a full disk its own), other failures pass through;
// the failed part is not listed, the parts before it stay listed.
TEST_F(WorkspacePartWriterTest, APartThatFailsIsNotListedAndFailsAsAWrite) {
  const struct {
    HRESULT hr;
    const char* thrown;
  } cases[] = {
      {STG_E_MEDIUMFULL, "no space"},
      {STG_E_WRITEFAULT, "write"},
      {STG_E_ACCESSDENIED, "write"},
      {E_NOINTERFACE, "hresult"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thrown);
    TextDoc doc(folder_ / "report.peldoc", nullptr, "");
    doc.set_kind(DocumentKind::kPeldocWorkspace);
    int calls = 0;
    doc.set_workspace_writer([&](const std::vector<TranslatedSentence>&, const fs::path&) {
      if (++calls == 2) throw HresultException(c.hr);
    });
    std::vector<fs::path> part_paths;
    std::vector<TranslatedSentence> sentences(3, TranslatedSentence{u"s", u"t", {}, {}});
    doc.CollectSentences(sentences, part_paths);
    doc.FlushSentences(part_paths);  // the first part
    EXPECT_EQ(part_paths, std::vector<fs::path>{folder_ / "report-000.peldoc"});
    doc.CollectSentences(sentences, part_paths);
    std::string thrown;
    try {
      doc.FlushSentences(part_paths);
    } catch (const FileNoSpaceError&) {
      thrown = "no space";
    } catch (const FileWriteError&) {
      thrown = "write";
    } catch (const HresultException& e) {
      thrown = e.hr() == c.hr ? "hresult" : "other hresult";
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(part_paths, std::vector<fs::path>{folder_ / "report-000.peldoc"});
    // A text flush of a workspace output writes nothing (it has no stream).
    EXPECT_NO_THROW(doc.FlushText());
  }
}

// A style that writes its record in pieces, seeking back over a placeholder
// as savers of length-prefixed records do.
class PieceSaver final : public ComObject<PieceSaver, IPersistStream> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID{};
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream* stream, BOOL) override {
    const std::uint32_t placeholder = 0;
    const char body[] = "style!";
    ULONG written = 0;
    if (FAILED(stream->Write(&placeholder, 4, &written))) return E_FAIL;
    if (FAILED(stream->Write(body, 6, &written))) return E_FAIL;
    LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return E_FAIL;
    const std::uint32_t length = 6;
    return stream->Write(&length, 4, &written);
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
};

TEST(EngineInfoTest, NamesEndWithANulAndTheStyleIsWhatSaveWrote) {
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateMemoryStream(stream.GetAddressOf()), S_OK);
  WriteWideString(stream.Get(), u"");
  WriteWideString(stream.Get(), u"J to Ct");
  std::vector<BYTE> bytes;
  ASSERT_EQ(ReadStreamBytes(stream.Get(), &bytes), S_OK);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
            ByteBuilder().Text(std::u16string(u"\0J to Ct\0", 9)).bytes);

  auto saver = MakeComObject<PieceSaver>();
  EXPECT_EQ(framework::SaveStyleRecord(saver.Get()),
            (std::vector<BYTE>{6, 0, 0, 0, 's', 't', 'y', 'l', 'e', '!'}));
  // An object that cannot save itself so.
  ComPtr<IStream> not_a_style;
  ASSERT_EQ(CreateMemoryStream(not_a_style.GetAddressOf()), S_OK);
  try {
    framework::SaveStyleRecord(not_a_style.Get());
    ADD_FAILURE() << "saved";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_NOINTERFACE);
  }
}

}  // namespace
}  // namespace pellam::batch
