// A client process and a preferences object living in the engine server:
// the client saves the server's style into its own memory stream and its
// own compound file and loads it back, large records cross whole, records
// beyond the limits and streams failing midway change nothing, and
// validation reports reach the client's own ITranslationError with their
// composed texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/style/style_record.h"
#include "common/testing/recording_error_sink.h"
#include "common/testing/style_entries.h"
#include "common/testing/test_streams.h"
#include "interfaces/engine_pairs.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/storage/memory_stream.h"
#include "platform/storage/storage_file.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using Seeking = testing::FaultyStream::Seeking;

const std::string kServer = std::string(PELLAM_BIN_DIR) + "/P21JCtTranslationEngine";

class PreferencesProcessTest : public ::testing::Test {
 protected:
  // Runs once before the first test. COM is initialized before anything else, and the server then
  // registers itself, which SetUp needs to turn the program identifier into a class identifier.
  // std::system waits for the command, so the registration is done when it returns.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RegisterEngineInterfaces();
    RegisterStorageIdl();
    ASSERT_EQ(std::system((kServer + " -RegServer 2>/dev/null").c_str()), 0);
  }

  void SetUp() override {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"P21JCtTranslationEngine.TranslationEngine", &clsid), S_OK);
    ComPtr<IDispatch> created;
    // CLSCTX_LOCAL_SERVER asks for an object in a process of its own, so the calls made through
    // engine_ and the styles it hands out cross a process boundary.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(created.GetAddressOf())),
              S_OK);
    ASSERT_EQ(created.As(&engine_), S_OK);
    style_ = NewStyle();
  }

  // A default style made by the server.
  ComPtr<ITranslationPreferences2> NewStyle() {
    // Returns a value, so it can use only the non-fatal checks; when something fails the result is
    // null, which is why tests begin by asserting style_.
    ComPtr<IDispatch> made;
    EXPECT_EQ(engine_->GetDefaultPreferences(made.GetAddressOf()), S_OK);
    ComPtr<ITranslationPreferences2> style;
    if (made) {
      EXPECT_EQ(made.As(&style), S_OK);
    }
    return style;
  }

  // For names that must be present: a missing one fails the test. Find is the variant for names
  // that may be absent.
  static std::u16string Value(ITranslationPreferences2* style, std::u16string_view name) {
    Bstr value;
    EXPECT_EQ(style->get_Preference(Bstr(name).Get(), value.Receive()), S_OK);
    return value.str();
  }

  // The value of `name`, or nothing when the style does not hold it.
  static std::optional<std::u16string> Find(ITranslationPreferences2* style,
                                            std::u16string_view name) {
    Bstr value;
    if (FAILED(style->get_Preference(Bstr(name).Get(), value.Receive()))) return std::nullopt;
    return value.str();
  }

  // The style's record, saved into a stream of this process.
  static Bytes Saved(ITranslationPreferences2* style) {
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(style->QueryInterface(IPersistStream::kIid,
                                    reinterpret_cast<void**>(persist.GetAddressOf())),
              S_OK);
    ComPtr<IStream> mine;
    EXPECT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
    // Passing FALSE leaves the dirty flag alone, so a test can take a snapshot of the style
    // without changing what IsDirty answers later.
    EXPECT_EQ(persist->Save(mine.Get(), FALSE), S_OK);
    Bytes bytes;
    EXPECT_EQ(ReadStreamBytes(mine.Get(), &bytes), S_OK);
    return bytes;
  }

  // Returns the code of the first step that fails, so callers can compare it with the exact error
  // that Load reports.
  static HRESULT Load(ITranslationPreferences2* style, IStream* stream) {
    ComPtr<IPersistStream> persist;
    HRESULT hr = style->QueryInterface(IPersistStream::kIid,
                                       reinterpret_cast<void**>(persist.GetAddressOf()));
    return FAILED(hr) ? hr : persist->Load(stream);
  }

  ComPtr<ITranslationEngine3> engine_;
  ComPtr<ITranslationPreferences2> style_;
};

TEST_F(PreferencesProcessTest, ClientKeepsTheServersStyleInItsOwnMemoryStream) {
  ASSERT_TRUE(style_);
  ASSERT_EQ(style_->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(style_.As(&persist), S_OK);
  // S_OK means changed since the last save and S_FALSE means unchanged, so SUCCEEDED would not
  // tell them apart.
  EXPECT_EQ(persist->IsDirty(), S_OK);

  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
  // TRUE asks the style to clear its dirty flag once the record is written.
  ASSERT_EQ(persist->Save(mine.Get(), TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  std::vector<BYTE> bytes;
  ASSERT_EQ(ReadStreamBytes(mine.Get(), &bytes), S_OK);
  ASSERT_EQ(bytes.size(), 480u) << "the default style's record";
  // The record starts with its number of entries in four bytes, lowest byte first, so this one
  // holds 8.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8),
            (std::vector<BYTE>{8, 0, 0, 0, 12, 0, 0, 0}));
  ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, bytes.size());

  ComPtr<ITranslationPreferences2> other = NewStyle();
  // Emptied first, so that the values found after the load can have come only from the stream.
  ASSERT_EQ(other->ClearAllPreferences(), S_OK);
  ComPtr<IPersistStream> other_persist;
  ASSERT_EQ(other.As(&other_persist), S_OK);
  LARGE_INTEGER start{};
  // The stream has been written and read by now, so it is put back to the start of the record.
  ASSERT_EQ(mine->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(other_persist->Load(mine.Get()), S_OK);
  EXPECT_EQ(Value(other.Get(), u"HTML"), u"1");
  // This value was not set by the test: the defaults travel in the record along with the changed
  // entry.
  EXPECT_EQ(Value(other.Get(), u"UseLearningFolder"), u"file:///User.lrnjct");

  ComPtr<IStream> damaged;
  // Only the first 100 of the 480 bytes are given, so the record breaks off in the middle.
  ASSERT_EQ(CreateMemoryStream(std::span<const BYTE>(bytes.data(), 100), damaged.GetAddressOf()),
            S_OK);
  EXPECT_EQ(other_persist->Load(damaged.Get()), STG_E_READFAULT);
  EXPECT_EQ(Value(other.Get(), u"HTML"), u"1") << "a failed load leaves the style as it was";
}

TEST_F(PreferencesProcessTest, ClientKeepsTheServersStyleInItsOwnCompoundFile) {
  ASSERT_TRUE(style_);
  ASSERT_EQ(style_->put_Preference(Bstr(u"名前").Get(), Bstr(u"値").Get()), S_OK);
  const std::u16string path =
      ToUtf16((fs::path(::testing::TempDir()) / "client-style.cfb").string());
  {
    // The file is opened for exclusive use, so the inner block releases the storage before the
    // same path is opened again below.
    ComPtr<IStorage> mine;
    // STGM_CREATE replaces a file that an earlier run has left under this name.
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               mine.GetAddressOf()),
              S_OK);
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(style_.As(&persist), S_OK);
    ASSERT_EQ(persist->Save(mine.Get(), TRUE), S_OK);
    ASSERT_EQ(mine->Commit(STGC_DEFAULT), S_OK);
  }
  ComPtr<IStorage> mine;
  ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           mine.GetAddressOf()),
            S_OK);
  ComPtr<ITranslationPreferences2> other = NewStyle();
  // Cleared so that both values below must come from the file; Dictionary_1 is a default the test
  // did not set.
  ASSERT_EQ(other->ClearAllPreferences(), S_OK);
  ComPtr<IPersistStorage> other_persist;
  ASSERT_EQ(other.As(&other_persist), S_OK);
  ASSERT_EQ(other_persist->Load(mine.Get()), S_OK);
  EXPECT_EQ(Value(other.Get(), u"名前"), u"値");
  EXPECT_EQ(Value(other.Get(), u"Dictionary_1"), u"file:///User.zdujct");
}

TEST_F(PreferencesProcessTest, ALargeRecordCrossesWholeAndLeavesTheStreamRightAfterIt) {
  ASSERT_TRUE(style_);
  PreferenceTable::Entries entries = testing::NumberedEntries(10000);
  entries.emplace(u"", u"empty name");
  // The lengths are given explicitly because a string built from the literal alone would end at
  // the first NUL.
  entries.emplace(std::u16string(u"nul\0inside", 11), std::u16string(u"\0", 1));
  // Unpaired surrogates are not valid UTF-16, so a strict conversion to another encoding on the
  // way would reject or alter them.
  entries.emplace(u"lone \xD800 surrogate", u"\xDC00");
  // Name and value both have the greatest length that a record allows.
  entries.emplace(std::u16string(StyleRecord::kMaxTextUnits, u'名'),
                  std::u16string(StyleRecord::kMaxTextUnits, u'値'));
  const Bytes record = StyleRecord::Encode(entries);

  // The record sits between other bytes of the client's stream.
  Bytes bytes = {0xEE, 0xEE, 0xEE};
  bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), {0xAA, 0xBB});
  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(bytes, mine.GetAddressOf()), S_OK);
  LARGE_INTEGER start{};
  // Skips the three bytes in front of the record, so the load has to start at the current position
  // and not at the start of the stream.
  start.QuadPart = 3;
  ASSERT_EQ(mine->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(Load(style_.Get(), mine.Get()), S_OK);
  ULARGE_INTEGER after{};
  // A move by zero from the current position only asks where the stream stands. The load must not
  // have consumed the two bytes that follow the record, even if it read ahead on the way.
  ASSERT_EQ(mine->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &after), S_OK);
  EXPECT_EQ(after.QuadPart, 3 + record.size());

  EXPECT_EQ(Saved(style_.Get()), record) << "the server holds every entry as sent";
  // The numbered entries do not include "HTML", which the default style does hold.
  EXPECT_FALSE(Find(style_.Get(), u"HTML")) << "a load replaces the whole style";
}

TEST_F(PreferencesProcessTest, RecordsBeyondTheLimitsAreRefusedAndTheStyleKept) {
  ASSERT_TRUE(style_);
  ASSERT_EQ(style_->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
  const Bytes before = Saved(style_.Get());

  const Bytes a_million = [] {  // 1,000,000 entries announced, three given
    Bytes bytes = StyleRecord::Encode(testing::NumberedEntries(3));
    // 1,000,000 is 0x0F4240, written lowest byte first as 40 42 0F. The fourth byte is already
    // zero, since the count was 3.
    bytes[0] = 0x40;
    bytes[1] = 0x42;
    bytes[2] = 0x0F;
    return bytes;
  }();
  const Bytes too_long = StyleRecord::Encode(testing::LongestEntries(41));
  // Checks the premise that 41 of the longest entries are more than a record may hold; without it
  // the refusal below could have another cause.
  ASSERT_GT(too_long.size(), StyleRecord::kMaxBytes);
  for (const Bytes* bytes : {&a_million, &too_long}) {
    ComPtr<IStream> mine;
    ASSERT_EQ(CreateMemoryStream(*bytes, mine.GetAddressOf()), S_OK);
    EXPECT_EQ(Load(style_.Get(), mine.Get()), STG_E_DOCFILETOOLARGE);
    // The saved record is compared byte for byte, so even one entry taken over from a refused
    // record would show.
    EXPECT_EQ(Saved(style_.Get()), before);
  }

  // A style grown past the limits on the server is not saved: nothing
  // reaches the client's stream.
  ComPtr<IStream> most;
  ASSERT_EQ(
      CreateMemoryStream(StyleRecord::Encode(testing::NumberedEntries(StyleRecord::kMaxEntries)),
                         most.GetAddressOf()),
      S_OK);
  // A record with exactly kMaxEntries entries is still accepted. The limit applies to records, not
  // to the style itself, so the next line can add one more entry and only the save is refused.
  ASSERT_EQ(Load(style_.Get(), most.Get()), S_OK);
  ASSERT_EQ(style_->put_Preference(Bstr(u"one more").Get(), Bstr(u"1").Get()), S_OK);
  ComPtr<IPersistStream> persist;
  ASSERT_EQ(style_.As(&persist), S_OK);
  ComPtr<IStream> mine;
  ASSERT_EQ(CreateMemoryStream(mine.GetAddressOf()), S_OK);
  EXPECT_EQ(persist->Save(mine.Get(), TRUE), STG_E_DOCFILETOOLARGE);
  ULARGE_INTEGER end{};
  ASSERT_EQ(mine->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end), S_OK);
  // The size is checked before the first byte is written, so the client's stream stays empty and
  // not half filled.
  EXPECT_EQ(end.QuadPart, 0u);
  // A failed save must not clear the dirty flag, even though the call asked for it; otherwise the
  // unsaved change would go unnoticed.
  EXPECT_EQ(persist->IsDirty(), S_OK);
}

TEST_F(PreferencesProcessTest, AStreamFailingMidwayChangesNothing) {
  ASSERT_TRUE(style_);
  ASSERT_EQ(style_->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()), S_OK);
  const Bytes before = Saved(style_.Get());
  const Bytes record = StyleRecord::Encode(testing::NumberedEntries(500));
  const ULONG half = static_cast<ULONG>(record.size() / 2);
  // How the stream answers seeks, the result it gives once half of the record has been read, and
  // what Load must return. An error of the stream reaches the caller unchanged; a stream that
  // merely ends early, shown by S_OK, becomes STG_E_READFAULT.
  struct Case {
    Seeking seeking;
    HRESULT failure;
    HRESULT expected;
  } cases[] = {
      {Seeking::kWithSize, STG_E_ACCESSDENIED, STG_E_ACCESSDENIED},
      {Seeking::kWithoutSize, STG_E_REVERTED, STG_E_REVERTED},
      {Seeking::kNone, STG_E_ACCESSDENIED, STG_E_ACCESSDENIED},
      {Seeking::kWithSize, S_OK, STG_E_READFAULT},  // the stream ends at half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.seeking) << " " << std::hex << c.failure);
    auto failing = MakeComObject<testing::FaultyStream>(record, half, c.failure, c.seeking);
    EXPECT_EQ(Load(style_.Get(), failing.Get()), c.expected);
    // Half of the entries had already arrived when the stream failed, so this shows that a load
    // takes effect only once the record is complete.
    EXPECT_EQ(Saved(style_.Get()), before);
  }
  // The style takes the whole record afterwards.
  ComPtr<IStream> whole;
  ASSERT_EQ(CreateMemoryStream(record, whole.GetAddressOf()), S_OK);
  ASSERT_EQ(Load(style_.Get(), whole.Get()), S_OK);
  // The same style object is used after four failed loads, so none of them may leave it in a state
  // that blocks a good one.
  EXPECT_EQ(Saved(style_.Get()), record);
}

TEST_F(PreferencesProcessTest, ValidationReportsReachTheClientsErrorObject) {
  // The names cover a plain one, non-ASCII text with percent signs, a quote with an embedded NUL,
  // and 4000 units. The length 15 counts the 11 units of "quote ' and", the NUL and "nul".
  const std::u16string names[] = {
      u"file:///Unknown.txt",
      u"C:\\辞書\\100%s %d.dic",
      std::u16string(u"quote ' and\0nul", 15),
      std::u16string(4000, u'n'),
  };
  auto sink = MakeComObject<testing::RecordingErrorSink>();
  for (const auto& name : names) {
    ASSERT_EQ(style_->put_Preference(Bstr(u"Dictionary_3").Get(), Bstr(name).Get()), S_OK);
    // The sink lives in this process, so the server has to call back into the client while the
    // client waits for Validate to return.
    EXPECT_EQ(style_->Validate(static_cast<IDispatch*>(sink.Get())), E_FAIL);
  }
  const auto reports = sink->reports();
  ASSERT_EQ(reports.size(), std::size(names)) << "one report per failing validation";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reports[i].severity, 3);
    EXPECT_EQ(reports[i].code, 2);
    // The dictionary list is read as text, which ends at an embedded NUL.
    const std::u16string shown = names[i].substr(0, names[i].find(u'\0'));
    // The type is checked first, because bstrVal is valid only in a variant that holds a string.
    ASSERT_EQ(reports[i].arguments[0].vt(), VT_BSTR);
    EXPECT_EQ(BstrView(reports[i].arguments[0]->bstrVal), shown);
    // The name is put into the text as it stands: "%s" and "%d" in the second name are not taken
    // as places to fill in, and the quote in the third is not escaped.
    EXPECT_EQ(reports[i].summary, u"Cannot open the dictionary '" + shown + u"'");
  }
  ASSERT_EQ(style_->put_Preference(Bstr(u"Dictionary_3").Get(), Bstr(u"").Get()), S_OK);
  EXPECT_EQ(style_->Validate(static_cast<IDispatch*>(sink.Get())), S_OK);
  // An empty dictionary name counts as no entry, so validation succeeds and adds nothing to the
  // reports gathered so far.
  EXPECT_EQ(sink->reports().size(), std::size(names));
}

}  // namespace
}  // namespace pellam::engine
