// The engine server's sentence ender and the sentence ends of HTML, SGML and
// plain styles.
#include <gtest/gtest.h>

#include <vector>

#include "engine/chain/eof_exception.h"
#include "engine/chain/input_char_stream_from_string.h"
#include "engine/chain/token_allocator.h"
#include "engine/chain/token_text_store.h"
#include "engine/server/cxx_sentence_ender.h"
#include "engine/server/cxx_sentence_grabber.h"
#include "engine/server/memory_translation_source.h"
#include "engine/server/tests/fake_preferences.h"
#include "engine/server/tests/recording_error_sink.h"

namespace pellam::engine {
namespace {

using chain::Token;
namespace token_type = chain::token_type;

// Hands out tokens made from a script: a text is a "Word" token, "|" an
// "EndOfSentence"; then "EOF" tokens for ever.
class ScriptSource final : public chain::Producer {
 public:
  ScriptSource(std::vector<std::u16string> script, chain::TokenAllocator* allocator,
               chain::TokenTextStore* store)
      : Producer(allocator, store), script_(std::move(script)) {}
  Token Produce() override {
    if (next_ == script_.size()) return allocator_->NewToken(token_type::kEOF);
    const std::u16string& item = script_[next_++];
    if (item == u"|") return allocator_->NewToken(token_type::kEndOfSentence);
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
  for (int i = 0; i < 100; ++i) {
    const Token token = ender.Produce();
    if (chain::TypeOf(token) == token_type::kEOF) {
      out.push_back(u"$");
      break;
    }
    out.push_back(chain::TypeOf(token) == token_type::kEndOfSentence
                      ? u"|"
                      : std::u16string(store.Text(token)));
  }
  return out;
}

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
      {"nothing at all", {}, {u"$"}},
  };
  for (const Case& c : cases) {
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
  ender.set_enabled(false);
  EXPECT_EQ(Drain(ender, store), (std::vector<std::u16string>{u"|", u"A.", u" B.", u"|", u"$"}));
}

class MarkupSentenceEndsTest : public ::testing::Test {
 protected:
  std::vector<UINT> Ends(std::u16string_view text, UINT start_from = 0, UINT millisec = 60000,
                         const CxXSentenceGrabber::SchemeLocator& locate = {}) {
    auto source = MakeComObject<MemoryTranslationSource>(text);
    const SentenceEndRequest request{Preferences(), static_cast<IDispatch*>(source.Get()),
                                     start_from, errors_.Get(), millisec};
    return CxXSentenceGrabber::FindEnds(request, locate);
  }
  IDispatch* Preferences() { return static_cast<ITranslationPreferences2*>(preferences_.Get()); }

  ComPtr<testing::FakePreferences> preferences_ = MakeComObject<testing::FakePreferences>();
  ComPtr<testing::RecordingErrorSink> errors_ = MakeComObject<testing::RecordingErrorSink>();
};

TEST_F(MarkupSentenceEndsTest, PlainStylesUseTheSentenceRule) {
  EXPECT_EQ(Ends(u"Hello world. This is"), (std::vector<UINT>{12, 20}));
  EXPECT_EQ(Ends(u"Hello world. This is", 12), std::vector<UINT>{20});
  EXPECT_EQ(Ends(u"Hello world. This is", 0, 0), std::vector<UINT>{12});
  EXPECT_EQ(Ends(u"Hello world. This is", 20), std::vector<UINT>{});
  EXPECT_EQ(Ends(u"<P>A. B.</P>"), (std::vector<UINT>{5, 12}));
}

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
      // A no-translate region counts as written; it has no text of its own
      // for the sentence rule, so it joins the sentence after it.
      {u"x <CODE>a &lt; b.</CODE> y", {2, 26}},
      {u"\n\n", {2}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ends(c.text), c.ends) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(Ends(u"<P>Hello world. This is</P>", 15), (std::vector<UINT>{23, 27}));
  EXPECT_TRUE(errors_->reports().empty());
}

TEST_F(MarkupSentenceEndsTest, SgmlStylesReadUnderTheSchemeOfTheirDocumentType) {
  preferences_->values[u"SGML"] = u"1";
  preferences_->values[u"SGMLPublicDocTypeID"] = u"-//Test//DTD HTML//EN";
  std::vector<std::u16string> asked;
  const auto locate = [&](std::u16string_view id) {
    asked.emplace_back(id);
    return std::string("builtin://HTMLMarkup");
  };
  EXPECT_EQ(Ends(u"One<P>Two", 0, 60000, locate), (std::vector<UINT>{3, 6, 9}));
  EXPECT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), u"-//Test//DTD HTML//EN");
  // No scheme: markup does not break sentences.
  EXPECT_EQ(Ends(u"One<P>Two", 0, 60000, {}), (std::vector<UINT>{9}));
}

TEST_F(MarkupSentenceEndsTest, AMissingSchemeIsReportedToTheClient) {
  preferences_->values[u"SGML"] = u"1";
  const auto locate = [](std::u16string_view) { return std::string("file:///nonexistent.mks"); };
  EXPECT_EQ(Ends(u"One<P>Two", 0, 0, locate), std::vector<UINT>{9});
  const std::vector<testing::Report> reports = errors_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].severity, 3);
  EXPECT_EQ(reports[0].code, 27);
}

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

}  // namespace
}  // namespace pellam::engine
