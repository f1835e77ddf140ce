// The four converter components driven from another process through the
// bus, as the user-data converter drives them: created by ProgID, asked
// CanConvert for a table of old files, and Convert with callbacks of this
// process; the converted dictionary then loads into the stand-in engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/user_data_converter.h"
#include "platform/base/win_error.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/fs/atomic_file.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "standins/engine/engine_session.h"
#include "standins/old_versions/old_data_file.h"

namespace pellam::standins {
namespace {

namespace fs = std::filesystem;

const std::string kServer = std::string(PELLAM_BIN_DIR) + "/P21OldUserDataConverters";
// Ordered by OldDataKind, so the component for a kind stands at index kind - 1.
constexpr const char16_t* kProgIds[] = {
    u"P21EJV6UDConverter.Converter", u"P21JEV4UDConverter.Converter",
    u"P21JETMAV4Converter.Converter", u"P21EWAmbConverter.FromV4ToV5"};

// What the converter reported through ITranslationError and
// ISimpleTranslationProgress.
struct Log {
  // Guards the other members: the process joins the multithreaded apartment, so callbacks may
  // arrive on other threads than the test body.
  std::mutex lock;
  std::vector<std::u16string> messages;
  // One row per count report, in the order processed, registered, duplicates, errors.
  std::vector<std::vector<LONG>> counts;
  std::vector<int> processed;
  int starts = 0;
  std::vector<LONG> done;
};

// Sorts the calls by code: 0 brings a message in summary, any other code the four counts in the
// variants, read as 32-bit integers.
class ErrorSink final : public ComObject<ErrorSink, DispatchImpl<ITranslationError>> {
 public:
  // The log is borrowed, so it must outlive the sink; the fixture owns it.
  explicit ErrorSink(Log* log) : log_(log) {}
  HRESULT LogError(LONG, LONG code, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4,
                   BSTR summary) override {
    std::lock_guard guard(log_->lock);
    if (code == 0) {
      log_->messages.emplace_back(BstrView(summary));
    } else {
      log_->counts.push_back({a1.lVal, a2.lVal, a3.lVal, a4.lVal});
    }
    return S_OK;
  }

 private:
  Log* log_;
};

class ProgressSink final
    : public ComObject<ProgressSink, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  explicit ProgressSink(Log* log) : log_(log) {}
  // Counting these calls shows how often the converter asked, and the test expects one per
  // conversion. The answer 0 goes with a note after each entry, which the test also expects.
  HRESULT get_NotificationFrequency(FLOAT* seconds) override {
    std::lock_guard guard(log_->lock);
    ++log_->starts;
    *seconds = 0;
    return S_OK;
  }
  HRESULT NoteBytesProcessed(INT count) override {
    std::lock_guard guard(log_->lock);
    log_->processed.push_back(count);
    return S_OK;
  }
  // Keeps the raw flag: the tests expect 1 after a conversion that worked and 0 after a failed
  // one.
  HRESULT Done(LONG normally) override {
    std::lock_guard guard(log_->lock);
    log_->done.push_back(normally);
    return S_OK;
  }

 private:
  Log* log_;
};

std::string ReadText(const std::filesystem::path& file) {
  auto bytes = ReadWholeFile(file);
  return {bytes.begin(), bytes.end()};
}

class ConverterProcessTest : public testing::Test {
 protected:
  // Registers the server's classes by running it with -RegServer, so this must succeed before
  // Create can find a ProgID. The two interface descriptions are registered in this process as
  // well.
  static void SetUpTestSuite() {
    // The static makes this run once per process, even if the suite is set up again.
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    ASSERT_EQ(std::system((kServer + " -RegServer").c_str()), 0);
    RegisterTranslationEngineIdl();
    RegisterUserDataConverterIdl();
  }
  void SetUp() override {
    // Clears what an interrupted earlier run may have left, so that no test sees a stale target.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Uses EXPECT because the ASSERT macros need a function returning void. Callers therefore test
  // the returned pointer before they use it.
  static ComPtr<IUserDataConverter> Create(const char16_t* progid) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    ComPtr<IUserDataConverter> converter;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUserDataConverter,
                               reinterpret_cast<void**>(converter.GetAddressOf())),
              S_OK);
    return converter;
  }

  // Writes an old file with known contents and returns its path. The dictionary has one entry for
  // each outcome: two good ones, a repeat of the key "Zorblax" and a headword with a TAB, which
  // the target cannot hold.
  std::filesystem::path Write(const std::string& name, OldDataKind kind, uint16_t version) {
    OldDataFile file;
    file.kind = kind;
    file.version = version;
    if (OldDataFile::IsDictionary(kind)) {
      // Serialize refuses a part of speech other than noun in version 1, so the code 3 is used for
      // version 2 alone.
      const uint8_t verb = version == 1 ? OldDataFile::kNounPos : 3;
      file.entries = {{u"Zorblax", u"", u"ゾルブラックス", OldDataFile::kNounPos},
                      {u"frobnicate", u"", u"いじくる", verb},
                      {u"Zorblax", u"", u"重複", OldDataFile::kNounPos},
                      {u"bad\tword", u"", u"x", OldDataFile::kNounPos}};
    } else {
      file.entries = {{u"猫が好きです。", u"", u"I like cats.", 0}};
    }
    WriteFileAtomically(folder_ / name, file.Serialize());
    return folder_ / name;
  }

  // Runs one conversion with fresh sinks that write to the shared log, so several calls in one
  // test add up there. The local pointers keep both sinks alive until the call returns.
  HRESULT Convert(IUserDataConverter* converter, const std::filesystem::path& old_file,
                  const std::filesystem::path& target) {
    auto errors = MakeComObject<ErrorSink>(&log_);
    auto progress = MakeComObject<ProgressSink>(&log_);
    return converter->Convert(Bstr(ToUtf16(old_file.string())).Get(),
                              Bstr(ToUtf16(target.string())).Get(), nullptr, errors.Get(),
                              progress.Get());
  }

  const std::filesystem::path folder_ = std::filesystem::temp_directory_path() / "old-converters";
  // The framework builds a new fixture for each test, so each starts with an empty log.
  Log log_;
};

TEST_F(ConverterProcessTest, EachComponentTakesExactlyTheFilesOfItsKind) {
  struct OldFile {
    std::filesystem::path path;
    int kind;  // the component that takes it, 0 for none
  };
  std::vector<OldFile> files;
  // Four kinds in two versions give 8 files; with the three bad paths added below, each component
  // is asked about 11.
  for (int kind = 1; kind <= 4; ++kind) {
    for (uint16_t version : {uint16_t{1}, uint16_t{2}}) {
      // The extension says nothing: a dictionary named like an example file.
      files.push_back({Write("old" + std::to_string(kind) + "v" + std::to_string(version) + ".tmd",
                             static_cast<OldDataKind>(kind), version),
                       kind});
    }
  }
  // These are 15 bytes, one short of the 16-byte header, so the file is refused by its length
  // before its magic is looked at.
  WriteFileAtomically(folder_ / "notes.jud", std::string_view("not an old file"));
  std::vector<uint8_t> future = ReadWholeFile(files[0].path);
  // Byte 8 is the low byte of the version, right behind the 8-byte magic. The rest of the header
  // stays valid, so the version alone causes the refusal.
  future[8] = 3;  // a version this format does not know
  WriteFileAtomically(folder_ / "future.hnuej", future);
  files.push_back({folder_ / "notes.jud", 0});
  files.push_back({folder_ / "future.hnuej", 0});
  files.push_back({folder_ / "missing.jud", 0});
  for (int component = 1; component <= 4; ++component) {
    ComPtr<IUserDataConverter> converter = Create(kProgIds[component - 1]);
    ASSERT_TRUE(converter);
    for (const OldFile& file : files) {
      SCOPED_TRACE(testing::Message() << component << " " << file.path);
      const HRESULT hr = converter->CanConvert(Bstr(ToUtf16(file.path.string())).Get());
      // Three answers are told apart: the component's own kind, a file that exists but is not for
      // it, and a path with no file.
      const HRESULT expected = file.kind == component ? S_OK
                               : fs::exists(file.path) ? HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)
                                                       : STG_E_FILENOTFOUND;
      EXPECT_EQ(hr, expected);
    }
  }
}

TEST_F(ConverterProcessTest, ConvertWritesTheEngineFileAndReportsCountsAndProgress) {
  ComPtr<IUserDataConverter> converter = Create(kProgIds[0]);
  ASSERT_TRUE(converter);
  const std::filesystem::path target = folder_ / "MyWords.zduej";
  ASSERT_EQ(Convert(converter.Get(),
                    Write("MyWords.hnuej", OldDataKind::kEnglishJapaneseDictionary, 2), target),
            S_OK);
  // The two TABs in a row enclose the empty reading. The first "Zorblax" is kept, so the
  // translation of its repeat must not show up.
  EXPECT_EQ(ReadText(target),
            "# Pellam user data\nZorblax\t\t1\tゾルブラックス\nfrobnicate\t\t3\tいじくる\n");
  std::lock_guard guard(log_.lock);
  // Of 4 entries 2 are registered, 1 is a duplicate and 1 is refused.
  EXPECT_EQ(log_.counts, (std::vector<std::vector<LONG>>{{4, 2, 1, 1}}));
  EXPECT_EQ(log_.messages.size(), 2u);  // the duplicate and the refused entry
  EXPECT_EQ(log_.starts, 1);
  // The refused and the repeated entry are counted too, so the numbers run to 4 without a gap.
  EXPECT_EQ(log_.processed, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(log_.done, std::vector<LONG>{1});

  // The engine loads the file and translates the old word with it.
  EngineSession session(
      std::filesystem::path(PELLAM_SOURCE_DIR) / "standins/english_japanese/data/eng_jpn",
      SourceLanguage::kEnglish);
  // The engine is opened under the number 1 before the dictionary is added, and the later calls
  // use the same number.
  session.OpenEngine(1);
  session.AddUserDictionary(1, target);
  // The sentence has the word in lower case while the entry is "Zorblax", so this also covers a
  // match that ignores case.
  EXPECT_EQ(ToUtf8(session.Translate(1, u"I like zorblax.").text), "私好きゾルブラックス.");
}

TEST_F(ConverterProcessTest, ADamagedOrForeignFileFailsAndLeavesTheTarget) {
  ComPtr<IUserDataConverter> converter = Create(kProgIds[1]);
  ASSERT_TRUE(converter);
  const std::filesystem::path target = folder_ / "Mine.jau";
  // Gives the target known contents, so a failed conversion that touched it would show.
  WriteFileAtomically(target, std::string_view("before"));
  std::vector<uint8_t> damaged =
      ReadWholeFile(Write("Mine.jud", OldDataKind::kJapaneseEnglishDictionary, 2));
  // The last entry ends with the translation "x", stored in version 2 as a two-byte length and one
  // byte. Cutting 3 bytes removes just that field, so the reader fails at the length and not
  // inside a text.
  damaged.resize(damaged.size() - 3);
  WriteFileAtomically(folder_ / "Mine.jud", damaged);
  // The damaged file must stay first, because the check on messages[0] below expects its error.
  // The second file is intact but of another kind, and gives the same HRESULT.
  const struct {
    std::filesystem::path old_file;
    HRESULT hr;
  } cases[] = {
      {folder_ / "Mine.jud", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
      {Write("Examples.tmd", OldDataKind::kExampleSentences, 2),
       HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
      {folder_ / "Missing.jud", STG_E_FILENOTFOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old_file);
    EXPECT_EQ(Convert(converter.Get(), c.old_file, target), c.hr);
    EXPECT_EQ(ReadText(target), "before");
  }
  std::lock_guard guard(log_.lock);
  // Each of the three failures still ends with Done, with the flag 0, and none sends counts.
  EXPECT_EQ(log_.done, (std::vector<LONG>{0, 0, 0}));
  EXPECT_TRUE(log_.counts.empty());
  // An ASSERT, so that the test stops here instead of reading messages[0] from an empty vector.
  ASSERT_FALSE(log_.messages.empty());
  EXPECT_EQ(log_.messages[0], u"The old file cannot be converted: truncated field length");
}

TEST_F(ConverterProcessTest, ExampleBrowserDataGoesToTheUsersBrowserFolder) {
  const std::u16string key = u"SOFTWARE\\Halvorn_Corp\\PellamV21\\ProductInfo";
  // The user key supplies the root folder and the machine key the relative path below it; the
  // expected file lies under the two joined. The root is inside the test folder, so TearDown
  // removes the output too.
  ASSERT_EQ(RegKey::Create(HKEY_CURRENT_USER, key)
                ->WriteString(u"UserPathRoot", ToUtf16((folder_ / "home").string())),
            ERROR_SUCCESS);
  ASSERT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE, key)
                ->WriteString(u"UserPathRoot", u"Halvorn_Corp\\Pellam21\\"),
            ERROR_SUCCESS);
  ComPtr<IUserDataConverter> converter = Create(kProgIds[3]);
  ASSERT_TRUE(converter);
  // With an empty target the component picks the place itself, keeping the name UserDict and
  // changing the extension from amb to am2.
  EXPECT_EQ(
      Convert(converter.Get(), Write("UserDict.amb", OldDataKind::kExampleBrowserData, 1), ""),
      S_OK);
  EXPECT_EQ(ReadText(folder_ / "home/Halvorn_Corp/Pellam21/AmbBrowser/UserDict.am2"),
            "PELLAM EXAMPLE SENTENCES 1\n[English to Japanese]\n猫が好きです。\tI like cats.\n");
  // Only the browser data may leave its target empty.
  ComPtr<IUserDataConverter> dictionaries = Create(kProgIds[0]);
  EXPECT_EQ(
      Convert(dictionaries.Get(), Write("a.hnuej", OldDataKind::kEnglishJapaneseDictionary, 2), ""),
      E_INVALIDARG);
}

}  // namespace
}  // namespace pellam::standins
