// The engine server's sentence ender and the sentence ends of HTML, SGML and
// plain styles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/client/memory_translation_source.h"
#include "common/testing/fake_preferences.h"
#include "common/testing/recording_error_sink.h"
#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/markup/markup_stage_dump.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"
#include "engine/server/markup/cxx_sentence_ender.h"
#include "engine/server/markup/cxx_sentence_grabber.h"
#include "engine/server/translation_engine.h"
#include "engine/testing/golden_file.h"
#include "engine/variants/engine_profile.h"
#include "platform/com/safearray.h"
#include "platform/text/utf.h"

namespace pellam::engine {
namespace {

using chain::testing::ExpectMatchesGolden;
using chain::testing::ReadFile;

using chain::Token;
namespace token_type = chain::token_type;

// Hands out tokens made from a script: a text is a "Word" token, "|" an
// "EndOfSentence", "#" a "NoTranslate" without text; then "EOF" tokens for
// ever.
class ScriptSource final : public chain::Producer {
 public:
  // The allocator and store go to the Producer base. The ender under test and Drain are given the
  // same store, so a text set here under a token can be looked up later by either of them.
  ScriptSource(std::vector<std::u16string> script, chain::TokenAllocator* allocator,
               chain::TokenTextStore* store)
      : Producer(allocator, store), script_(std::move(script)) {}
  Token Produce() override {
    // next_ stays where it is once the script is used up, so each later call lands here again and
    // hands out another "EOF" token.
    if (next_ == script_.size()) return allocator_->NewToken(token_type::kEOF);
    const std::u16string& item = script_[next_++];
    if (item == u"|") return allocator_->NewToken(token_type::kEndOfSentence);
    if (item == u"#") return allocator_->NewToken(token_type::kNoTranslate);
    const Token token = allocator_->NewToken(token_type::kWord);
    store_->Set(token, item);
    return token;
  }

 private:
  std::vector<std::u16string> script_;
  std::size_t next_ = 0;
};

// The tokens an ender produces up to and including the first "EOF", written
// as their texts, "|" for "EndOfSentence" and "$" for "EOF".
std::vector<std::u16string> Drain(chain::Producer& ender, const chain::TokenTextStore& store) {
  std::vector<std::u16string> out;
  // The bound keeps an ender that never reaches "EOF" from hanging the test: after 100 tokens the
  // list comes back without its "$" and the comparison fails.
  for (int i = 0; i < 100; ++i) {
    const Token token = ender.Produce();
    if (chain::TypeOf(token) == token_type::kEOF) {
      out.push_back(u"$");
      break;
    }
    const chain::TokenType type = chain::TypeOf(token);
    out.push_back(type == token_type::kEndOfSentence ? u"|"
                  : type == token_type::kNoTranslate ? u"#"
                                                     : std::u16string(store.Text(token)));
  }
  return out;
}

// For the script "Hello.", " ", "World." an end comes right after "Hello.", ahead of the blank, so
// the blank opens the second sentence; "World." gets its end before "EOF" although the script has
// none. An empty script gets no end at all, just "$".
TEST(CxXSentenceEnderTest, EndsEverySentenceOnce) {
  struct Case {
    const char* name;
    std::vector<std::u16string> in;
    std::vector<std::u16string> out;
  } const cases[] = {
      {"cut by the sentence rule",
       {u"Hello.", u" ", u"World."},
       {u"Hello.", u"|", u" ", u"World.", u"|", u"$"}},
      {"an existing end is kept, not doubled",
       {u"Hi.", u"|", u"Yo."},
       {u"Hi.", u"|", u"Yo.", u"|", u"$"}},
      {"leading ends are dropped", {u"|", u"|", u"Hi."}, {u"Hi.", u"|", u"$"}},
      {"white space joins the next sentence",
       {u" ", u"\n", u"|", u"A."},
       {u" ", u"\n", u"A.", u"|", u"$"}},
      {"a no-translate region is a sentence of its own",
       {u"|", u"#", u"|", u"A."},
       {u"#", u"|", u"A.", u"|", u"$"}},
      {"nothing at all", {}, {u"$"}},
  };
  for (const Case& c : cases) {
    // Allocator, store and source are new for each case, so no token or text carries over. They
    // are declared before the ender, which is given pointers to them, and so outlive it.
    chain::TokenAllocator allocator;
    chain::TokenTextStore store;
    ScriptSource source(c.in, &allocator, &store);
    CxXSentenceEnder ender(&source, &allocator, &store);
    EXPECT_EQ(Drain(ender, store), c.out) << c.name;
  }
}

TEST(CxXSentenceEnderTest, DisabledPassesEveryTokenThrough) {
  chain::TokenAllocator allocator;
  chain::TokenTextStore store;
  ScriptSource source({u"|", u"A.", u" B.", u"|"}, &allocator, &store);
  CxXSentenceEnder ender(&source, &allocator, &store);
  // With the ender off, the leading "|" stays, nothing is put between "A." and " B.", and the
  // script's own last "|" is the one before "EOF".
  ender.set_enabled(false);
  EXPECT_EQ(Drain(ender, store), (std::vector<std::u16string>{u"|", u"A.", u" B.", u"|", u"$"}));
}

class MarkupSentenceEndsTest : public ::testing::Test {
 protected:
  // Wraps the text in a source of its own and asks for the sentence ends at or after start_from,
  // using the values the test has put into preferences_ beforehand. The default of 60000
  // milliseconds is large so that time does not cut the list short; an empty locator means that no
  // scheme can be looked up for a document type.
  std::vector<UINT> Ends(std::u16string_view text, UINT start_from = 0, UINT millisec = 60000,
                         const CxXSentenceGrabber::SchemeLocator& locate = {}) {
    auto source = MakeComObject<MemoryTranslationSource>(text);
    const SentenceEndRequest request{Preferences(), static_cast<IDispatch*>(source.Get()),
                                     start_from, errors_.Get(), millisec};
    return CxXSentenceGrabber::FindEnds(request, locate);
  }
  IDispatch* Preferences() { return static_cast<ITranslationPreferences2*>(preferences_.Get()); }

  // The fixture is built anew for each test, so the style values and error reports of one test are
  // not seen by the next.
  ComPtr<testing::FakePreferences> preferences_ = MakeComObject<testing::FakePreferences>();
  ComPtr<testing::RecordingErrorSink> errors_ = MakeComObject<testing::RecordingErrorSink>();
};

TEST_F(MarkupSentenceEndsTest, PlainStylesUseTheSentenceRule) {
  // An end is the offset one past the sentence's last UTF-16 unit: "Hello world." is 12 units long
  // and " This is" adds 8, which gives 20.
  EXPECT_EQ(Ends(u"Hello world. This is"), (std::vector<UINT>{12, 20}));
  // Offsets count from the start of the text even when the search starts later: the answer is 20,
  // not 8.
  EXPECT_EQ(Ends(u"Hello world. This is", 12), std::vector<UINT>{20});
  // A time limit of zero still yields the first end, so a caller that asks again from there moves
  // forward.
  EXPECT_EQ(Ends(u"Hello world. This is", 0, 0), std::vector<UINT>{12});
  EXPECT_EQ(Ends(u"Hello world. This is", 20), std::vector<UINT>{});
  // Without a markup style, tags are ordinary characters: there is no end at 3 after "<P>", and
  // "</P>" stays with " B." up to 12.
  EXPECT_EQ(Ends(u"<P>A. B.</P>"), (std::vector<UINT>{5, 12}));
}

// Ends are offsets into the source, so "&amp;" counts as its five units: "a &amp; b." ends at 10.
// "<P>" is cut off as a sentence of its own, while "</EM>" makes no end at 13 and goes with "
// Two." up to 18. White space alone still ends at the end of the text; an empty text has no ends.
TEST_F(MarkupSentenceEndsTest, HtmlStylesCountMarkupAndReferencesAsWritten) {
  preferences_->values[u"HTML"] = u"1";
  struct Case {
    std::u16string_view text;
    std::vector<UINT> ends;
  } const cases[] = {
      // "<P>", "Hello world.", " This is", "</P>"
      {u"<P>Hello world. This is</P>", {3, 15, 23, 27}},
      {u"a &amp; b. Cd", {10, 13}},
      {u"<EM>One.</EM> Two.", {8, 18}},
      // A no-translate region is a sentence of its own, counted as written.
      {u"x <CODE>a &lt; b.</CODE> y", {2, 24, 26}},
      {u"\n\n", {2}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    // The message narrows the text unit by unit, which works because the cases hold only ASCII.
    EXPECT_EQ(Ends(c.text), c.ends) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(Ends(u"<P>Hello world. This is</P>", 15), (std::vector<UINT>{23, 27}));
  EXPECT_TRUE(errors_->reports().empty());
}

TEST_F(MarkupSentenceEndsTest, SgmlStylesReadUnderTheSchemeOfTheirDocumentType) {
  preferences_->values[u"SGML"] = u"1";
  preferences_->values[u"SGMLPublicDocTypeID"] = u"-//Test//DTD HTML//EN";
  std::vector<std::u16string> asked;
  // Notes each identifier it is asked for, then answers with the built-in HTML scheme, so "<P>"
  // breaks sentences here just as in an HTML style: "One", "<P>" and "Two" end at 3, 6 and 9.
  const auto locate = [&](std::u16string_view id) {
    asked.emplace_back(id);
    return std::string("builtin://HTMLMarkup");
  };
  EXPECT_EQ(Ends(u"One<P>Two", 0, 60000, locate), (std::vector<UINT>{3, 6, 9}));
  EXPECT_FALSE(asked.empty());
  // The locator receives the document type exactly as the style holds it.
  EXPECT_EQ(asked.front(), u"-//Test//DTD HTML//EN");
  // No scheme: markup does not break sentences.
  EXPECT_EQ(Ends(u"One<P>Two", 0, 60000, {}), (std::vector<UINT>{9}));
}

TEST_F(MarkupSentenceEndsTest, AMissingSchemeIsReportedToTheClient) {
  preferences_->values[u"SGML"] = u"1";
  const auto locate = [](std::u16string_view) { return std::string("file:///nonexistent.mks"); };
  // A scheme that cannot be loaded does not stop the search: the text is cut as if there were no
  // scheme, with one end at 9.
  EXPECT_EQ(Ends(u"One<P>Two", 0, 0, locate), std::vector<UINT>{9});
  const std::vector<testing::Report> reports = errors_->reports();
  // This has to be a fatal check, because the lines after it index the first report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].severity, 3);
  EXPECT_EQ(reports[0].code, 27);
}

TEST(CxXSentenceGrabberTest, TheEngineFindsSentenceEndsOfItsHtmlStyle) {
  EngineServices services;
  ComPtr<testing::FakePreferences> style;
  // The factory keeps a reference to the object it hands to the engine, so the test can change the
  // style that the engine works with from the inside.
  services.make_preferences = [&style] {
    style = MakeComObject<testing::FakePreferences>();
    return ComPtr<IDispatch>(static_cast<ITranslationPreferences2*>(style.Get()));
  };
  services.find_sentence_ends = [](const SentenceEndRequest& request) {
    return CxXSentenceGrabber::FindEnds(request, {});
  };
  auto engine = MakeComObject<TranslationEngine>(JCtEngineProfile(), services);
  ComPtr<IDispatch> preferences;
  ASSERT_EQ(engine->get_Preferences(preferences.GetAddressOf()), S_OK);
  // The factory has run by the time get_Preferences returns; the next line relies on it.
  ASSERT_TRUE(style);
  style->values[u"HTML"] = u"1";
  const std::u16string_view text = u"<P>Hi. Yo.</P>";
  UINT end = 0;
  auto source = MakeComObject<MemoryTranslationSource>(text);
  // In "<P>Hi. Yo.</P>" the pieces end at 3, 6, 10 and 14, so a search from 6 finds 10: an end
  // equal to the start is not returned.
  ASSERT_EQ(engine->FindNextEnd(static_cast<IDispatch*>(source.Get()), 6, nullptr, &end), S_OK);
  EXPECT_EQ(end, 10u);

  source = MakeComObject<MemoryTranslationSource>(text);
  Variant ends;
  ASSERT_EQ(engine->FindNextEndsTimed(static_cast<IDispatch*>(source.Get()), 0, nullptr, 60000,
                                      ends.get()),
            S_OK);
  // The type is checked before parray is read, as that member of the variant is valid only when it
  // holds an array.
  ASSERT_EQ(ends.vt(), VT_ARRAY | VT_UI4);
  SafeArrayDataLock data(ends->parray);
  EXPECT_EQ(std::vector<ULONG>(data.Elements<ULONG>().begin(), data.Elements<ULONG>().end()),
            (std::vector<ULONG>{3, 6, 10, 14}));
}

// Each call must leave the stream right after the sentence it returns, since the next call goes on
// from there. The blank after "Jerry." is therefore still unread and opens the second sentence,
// and the reference comes back as written. The end of the stream is told by an exception, not by
// an empty string.
TEST(CxXSentenceGrabberTest, LeavesTheStreamAfterEachSentence) {
  auto preferences = MakeComObject<testing::FakePreferences>();
  preferences->values[u"HTML"] = u"1";
  CxXSentenceGrabber grabber(static_cast<ITranslationPreferences2*>(preferences.Get()), nullptr);
  chain::SentenceLexer::InputCharStreamFromString stream(u"Tom &amp; Jerry. Run!<BR>");
  EXPECT_EQ(grabber.GrabNextSentence(stream), u"Tom &amp; Jerry.");
  EXPECT_EQ(grabber.GrabNextSentence(stream), u" Run!");
  EXPECT_EQ(grabber.GrabNextSentence(stream), u"<BR>");
  EXPECT_THROW(grabber.GrabNextSentence(stream), chain::SentenceLexer::EOFException);
}

// The markup fixtures of the chain's input stages, cut into sentences: the
// sentences join up to the source exactly, and the cuts are those of
// testdata/markup_sentences (PELLAM_UPDATE_GOLDEN=1 rewrites them).
TEST(CxXSentenceGrabberTest, FixturesAreCutIntoTheirSourceText) {
  namespace fs = std::filesystem;
  const fs::path fixtures = fs::path(PELLAM_SOURCE_DIR) / "engine/chain/markup/testdata/markup";
  const fs::path goldens = fs::path(PELLAM_TEST_DATA_DIR) / "markup_sentences";
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(fixtures)) {
    const fs::path extension = entry.path().extension();
    // Skips the other files of the folder, among them the ".scheme" files that belong to the
    // fixtures.
    if (extension != ".html" && extension != ".sgml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    auto preferences = MakeComObject<testing::FakePreferences>();
    preferences->values[extension == ".html" ? u"HTML" : u"SGML"] = u"1";
    fs::path scheme = entry.path();
    scheme.replace_extension(".scheme");
    auto errors = MakeComObject<testing::RecordingErrorSink>();
    // The locator ignores the identifier and names the scheme file beside the fixture, which has
    // the same stem.
    CxXSentenceGrabber grabber(static_cast<ITranslationPreferences2*>(preferences.Get()),
                               errors.Get(),
                               [&](std::u16string_view) { return "file:///" + scheme.string(); });
    const std::u16string text = ToUtf16(ReadFile(entry.path()));
    chain::SentenceLexer::InputCharStreamFromString stream(text);
    std::u16string joined;
    std::string dump;
    try {
      // The loop normally ends by the EOFException caught below. The bound stops a grabber that
      // never gets there.
      for (int i = 0; i < 10000; ++i) {
        const std::u16string sentence = grabber.GrabNextSentence(stream);
        ASSERT_FALSE(sentence.empty());
        joined += sentence;
        // Each sentence is escaped and gets one line in the golden file.
        dump += chain::MarkupStageDump::Escape(sentence) + "\n";
      }
    } catch (const chain::SentenceLexer::EOFException&) {
    }
    // Joining the sentences must give the source back unit for unit, so a piece lost, doubled or
    // decoded shows here even after the golden files are rewritten.
    EXPECT_EQ(joined, text);
    EXPECT_TRUE(errors->reports().empty());
    fs::path golden = goldens / entry.path().filename();
    golden.replace_extension(".sentences");
    ExpectMatchesGolden(golden, dump);
    ++checked;
  }
  // Guards against passing without having checked anything, for instance when the folder holds no
  // fixtures.
  EXPECT_GE(checked, 9);
}

}  // namespace
}  // namespace pellam::engine
