// The search server program driven from another process, as the engine
// server drives it: activation by ProgID, Open, Search, Close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/translation_engine.h"
#include "platform/base/win_error.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/invoke_by_name.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/text/utf.h"

namespace pellam {
namespace {

// Must equal the ProgID the server registers; it is also the source name the server's object puts
// into its error information.
constexpr char16_t kProgId[] = u"P21MultiTMASearch.Application";
constexpr char16_t kPair[] = u"Japanese to ChineseT";
const std::string kServer = std::string(PELLAM_BIN_DIR) + "/P21MultiTMASearch";

// The file is closed before its path is returned, so the server process reads it whole. The path
// is UTF-16, ready to become a BSTR.
std::u16string WriteExamples(const std::string& name, const std::string& bytes) {
  auto file = std::filesystem::temp_directory_path() / name;
  std::ofstream(file, std::ios::binary) << bytes;
  return ToUtf16(file.string());
}

const std::string kExamples =
    "PELLAM EXAMPLE SENTENCES 1\n"
    "[Japanese to ChineseT]\n"
    "今日は雨です。\t今天下雨。\n"
    "ありがとうございます。\t謝謝。\n";

struct Found {
  HRESULT hr;
  std::u16string translation;
  LONG score;
};

class SearchServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A function-local static joins the multithreaded apartment once, even if the suite is set up
    // again in the same process. SUCCEEDED also accepts S_FALSE, which means COM was already
    // initialised on this thread.
    static const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(initialized));
    // Registration has to come before the first Create, which looks the class up by its ProgID.
    ASSERT_EQ(std::system((kServer + " -RegServer").c_str()), 0);
    RegisterTranslationEngineIdl();
  }

  // Creates a server object the way the engine server does: by ProgID, for
  // IUnknown, then asks for the search interface.
  static ComPtr<IExampleSentenceSearch> Create() {
    // The checks are EXPECT because ASSERT needs a function returning void. A failure therefore
    // yields a null pointer, and each test asserts on the result before using it.
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(unknown.GetAddressOf())),
              S_OK);
    ComPtr<IExampleSentenceSearch> search;
    if (unknown) {
      EXPECT_EQ(unknown.As(&search), S_OK);
    }
    return search;
  }

  static HRESULT Open(IExampleSentenceSearch* search, std::u16string_view path, LONG* result) {
    Bstr file(path);
    *result = -1;
    return search->Open(file.Get(), result);
  }

  static Found Search(IExampleSentenceSearch* search, std::u16string_view sentence) {
    Bstr pair(kPair), text(sentence), further(u"");
    // In/out: the server replaces the text on success and leaves it on failure.
    BSTR translation = AllocBstr(u"before");
    Found found{E_FAIL, {}, -7};
    found.hr = search->Search(pair.Get(), text.Get(), further.Get(), &translation, &found.score);
    found.translation = Bstr::Adopt(translation).str();
    return found;
  }
};

TEST_F(SearchServerTest, ScoresExactAndNearSentences) {
  auto search = Create();
  ASSERT_TRUE(search);
  LONG opened = 0;
  ASSERT_EQ(Open(search.Get(), WriteExamples("server_examples.zdmjct", kExamples), &opened), S_OK);
  EXPECT_EQ(opened, 1);

  Found exact = Search(search.Get(), u"今日は雨です。");
  EXPECT_EQ(exact.hr, S_OK);
  EXPECT_EQ(exact.score, 100);
  EXPECT_EQ(exact.translation, u"今天下雨。");

  // Only the range is checked here; that the nearest pair is still chosen shows in the
  // translation.
  Found near = Search(search.Get(), u"今日は雪です。");
  EXPECT_EQ(near.hr, S_OK);
  EXPECT_GT(near.score, 0);
  EXPECT_LT(near.score, 100);
  EXPECT_EQ(near.translation, u"今天下雨。");

  Found none = Search(search.Get(), u"xyz");
  EXPECT_EQ(none.hr, S_OK);
  EXPECT_EQ(none.score, -1);
  EXPECT_EQ(none.translation, u"");
  EXPECT_EQ(search->Close(), S_OK);
}

// Many sentences in one call answer as Search answers each, in order; the
// call is refused as Search is.
TEST_F(SearchServerTest, SearchManyAnswersEachSentenceAsSearchDoes) {
  auto search = Create();
  ASSERT_TRUE(search);
  ComPtr<IExampleSentenceSearch2> many;
  ASSERT_EQ(search.As(&many), S_OK);
  // Covers an exact match, no match, a near match, an empty sentence and a repeat. The empty one
  // is as far from each source as that source is long, so it scores 0 and comes back as -1.
  const std::vector<std::u16string> sentences = {u"今日は雨です。", u"xyz", u"今日は雪です。", u"",
                                                 u"今日は雨です。"};
  Variant asked;
  WStringVectorToBstrArray(sentences, asked.get());
  Bstr pair(kPair);
  Variant translations;
  Variant scores;
  // No file is open yet, so the first sentence already fails and the whole call is refused.
  EXPECT_EQ(many->SearchMany(pair.Get(), *asked, translations.Receive(), scores.Receive()),
            E_UNEXPECTED);

  LONG opened = 0;
  ASSERT_EQ(Open(search.Get(), WriteExamples("server_many.zdmjct", kExamples), &opened), S_OK);
  // The argument is converted before the core is asked, so a plain text is refused even with a
  // file open.
  EXPECT_EQ(many->SearchMany(pair.Get(), *Variant(u"not an array"), translations.Receive(),
                             scores.Receive()),
            E_INVALIDARG);
  ASSERT_EQ(many->SearchMany(pair.Get(), *asked, translations.Receive(), scores.Receive()), S_OK);
  const std::vector<std::u16string> texts = VariantToWStringVector(*translations);
  ASSERT_EQ(texts.size(), sentences.size());
  ASSERT_EQ(scores.vt(), VT_ARRAY | VT_I4);
  {
    // Unlocked before the array is let go of.
    SafeArrayDataLock data(scores->parray);
    ASSERT_EQ(data.size(), sentences.size());
    for (std::size_t i = 0; i < sentences.size(); ++i) {
      SCOPED_TRACE(ToUtf8(sentences[i]));
      // Expected values come from single searches on the same object, which ties the two methods
      // together. The check for 100 after the loop makes sure they do not merely agree on a wrong
      // answer.
      const Found one = Search(search.Get(), sentences[i]);
      ASSERT_EQ(one.hr, S_OK);
      EXPECT_EQ(texts[i], one.translation);
      EXPECT_EQ(data.Elements<LONG>()[i], one.score);
    }
    EXPECT_EQ(data.Elements<LONG>()[0], 100);
  }

  // An empty VARIANT counts as a list of no sentences: the call succeeds and returns an empty
  // array.
  Variant none;
  ASSERT_EQ(many->SearchMany(pair.Get(), *none, translations.Receive(), scores.Receive()), S_OK);
  EXPECT_TRUE(VariantToWStringVector(*translations).empty());
}

TEST_F(SearchServerTest, OpensTheDefaultFileShippedWithTheEngines) {
  auto search = Create();
  ASSERT_TRUE(search);
  LONG opened = 0;
  ASSERT_EQ(
      Open(search.Get(), ToUtf16(std::string(PELLAM_BIN_DIR) + "/_PELLAMUSER.zdmjct"), &opened),
      S_OK);
  EXPECT_EQ(opened, 1);
  Found thanks = Search(search.Get(), u"ありがとうございます。");
  EXPECT_EQ(thanks.score, 100);
  EXPECT_EQ(thanks.translation, u"謝謝。");
}

TEST_F(SearchServerTest, FailuresReportAndLeaveTheCallersValues) {
  auto search = Create();
  ASSERT_TRUE(search);
  // Writing the file and then removing it gives a path in a folder that exists, with no file left
  // there by an earlier run.
  const std::u16string missing = WriteExamples("server_gone.zdmjct", "");
  std::filesystem::remove(ToUtf8(missing));
  struct Case {
    const char* name;
    std::u16string path;
    HRESULT hr;
  };
  const Case cases[] = {
      {"missing", missing, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"damaged", WriteExamples("server_damaged.zdmjct", "not an example file\n"),
       HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LONG opened = -1;
    EXPECT_EQ(Open(search.Get(), c.path, &opened), c.hr);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, so it is read straight
    // after the failing Open, before another COM call can replace it.
    ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
    Bstr description;
    ASSERT_EQ(info->GetDescription(description.Receive()), S_OK);
    // The description must contain the very path that was passed, so a user can tell which file
    // failed.
    EXPECT_NE(description.view().find(c.path), std::u16string_view::npos)
        << ToUtf8(description.view());
  }

  // Never opened, then opened and closed: searching is refused.
  Found unopened = Search(search.Get(), u"今日は雨です。");
  EXPECT_EQ(unopened.hr, E_UNEXPECTED);
  LONG opened = 0;
  ASSERT_EQ(Open(search.Get(), WriteExamples("server_closed.zdmjct", kExamples), &opened), S_OK);
  ASSERT_EQ(search->Close(), S_OK);
  Found closed = Search(search.Get(), u"今日は雨です。");
  EXPECT_EQ(closed.hr, E_UNEXPECTED);
  // The refused search must leave the in/out text and score as the caller set them, across the
  // process boundary too.
  EXPECT_EQ(closed.translation, u"before");
  EXPECT_EQ(closed.score, -7);
}

TEST_F(SearchServerTest, EachClientHasItsOwnFile) {
  // Both objects are alive at once, so the second search would find a match if the server kept one
  // open file for all clients.
  auto first = Create();
  auto second = Create();
  ASSERT_TRUE(first && second);
  LONG opened = 0;
  ASSERT_EQ(Open(first.Get(), WriteExamples("server_first.zdmjct", kExamples), &opened), S_OK);
  EXPECT_EQ(Search(first.Get(), u"今日は雨です。").score, 100);
  EXPECT_EQ(Search(second.Get(), u"今日は雨です。").hr, E_UNEXPECTED);
}

TEST_F(SearchServerTest, AnswersLateBoundCalls) {
  auto search = Create();
  ASSERT_TRUE(search);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(search.As(&dispatch), S_OK);
  Variant result;
  // Only the path is passed. The LONG that Open writes through its last parameter comes back as
  // the call's return value, as it does for a script.
  ASSERT_EQ(InvokeByName(dispatch.Get(), u"Open", DISPATCH_METHOD,
                         {Variant(WriteExamples("server_late.zdmjct", kExamples))}, result.get()),
            S_OK);
  EXPECT_EQ(result.get()->vt, VT_I4);
  EXPECT_EQ(result.get()->lVal, 1);
}

TEST_F(SearchServerTest, RegistersAndUnregistersByProgId) {
  CLSID clsid{};
  ASSERT_EQ(std::system((kServer + " -UnregServer").c_str()), 0);
  // EXPECT carries on after a mismatch, so the server is registered again below and later tests
  // can still create it.
  EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), CO_E_CLASSSTRING);
  ASSERT_EQ(std::system((kServer + " -RegServer").c_str()), 0);
  EXPECT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
}

}  // namespace
}  // namespace pellam
