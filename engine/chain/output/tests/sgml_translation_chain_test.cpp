/*
 * Runs whole documents through the upper-casing chain and compares what the sink has collected
 * with the expected text. Each test builds a source, a sink and a helper over both, then calls
 * Run, and looks at the sink only after Run has returned or thrown. Because the translation is
 * plain upper-casing, the expected output can be written down or computed with ToUpper, and lost,
 * moved or altered markup shows up as a difference. The parameterised cases use small documents;
 * the separate tests cover a stop, a very long page and a shortage of token serials.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors/user_canceled_exception.h"
#include "engine/chain/output/sgml_translation_chain_helper.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/upper_case_chain.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

class TextSink final : public ComObject<TextSink, DispatchImpl<ITranslationSink>> {
 public:
  // Appends, so the tests see one continuous text and do not depend on how the chain divides its
  // output into calls.
  HRESULT WriteCharacters(BSTR data) override {
    text += BstrView(data);
    return S_OK;
  }
  std::u16string text;
};

struct ChainCase {
  const char* name;
  std::u16string input;
  std::u16string base_url;
  std::u16string expected;
};

class SGMLTranslationChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(SGMLTranslationChainTest, TranslatesTextAndCarriesTheMarkup) {
  // The document arrives in pieces, not whole, so tags, references and line breaks may be cut at
  // arbitrary places and must still come out intact.
  auto source = testing::ChunkSource::Split(GetParam().input, 7);
  auto sink = MakeComObject<TextSink>();
  testing::UpperCaseChainHelper helper(source->Identity(), sink->Identity(), GetParam().base_url);
  helper.Run();
  EXPECT_EQ(sink->text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SGMLTranslationChainTest,
    ::testing::Values(
        ChainCase{"InlineMarkupAndTheEndOfTheDocument", u"<P>Hello <EM>world</EM>.</P>\n", u"",
                  u"<P>HELLO <EM>WORLD</EM>.</P>\n"},
        ChainCase{"TrailingMarkupAfterTheLastSentence", u"Hello <EM>world</EM>", u"",
                  u"HELLO <EM>WORLD</EM>"},
        ChainCase{"ReferencesCodeAndScriptsAreKept",
                  u"<P>a &amp; b &lt;c&gt;</P><CODE>x &amp; y</CODE>"
                  u"<SCRIPT>if (a < b) go();</SCRIPT>",
                  u"",
                  u"<P>A &amp; B &lt;C&gt;</P><CODE>x &amp; y</CODE>"
                  u"<SCRIPT>if (a < b) go();</SCRIPT>"},
        ChainCase{"BaseInserted", u"<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>x</BODY></HTML>",
                  u"example.org/",
                  u"<HTML><HEAD>\n<BASE href=\"http://example.org/\">\n<TITLE>T</TITLE></HEAD>"
                  u"<BODY>X</BODY></HTML>"},
        ChainCase{"LineBreaksAsDelivered", u"One.\r\nTwo.\r\n", u"", u"ONE.\nTWO.\n"},
        // Markup that encloses no text travels with the next word, but stays
        // in front of the white space that followed it.
        ChainCase{"MarkupBeforeLeadingSpaceStaysInFront",
                  u"<TD><A href=\"p.html\"><IMG src=\"p.png\" alt=\"Prev\"></A>\u00a0</TD>", u"",
                  u"<TD><A href=\"p.html\"><IMG src=\"p.png\" alt=\"Prev\"></A>&nbsp;</TD>"}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

TEST(SGMLTranslationChainStopTest, AStopBeforeTheRunCancelsIt) {
  auto source = testing::ChunkSource::Split(u"<P>Hello.</P>", 4);
  auto sink = MakeComObject<TextSink>();
  testing::UpperCaseChainHelper helper(source->Identity(), sink->Identity(), u"");
  // No run exists yet to interrupt, so the request has to be remembered until Run starts.
  helper.RequestStop();
  EXPECT_THROW(helper.Run(), UserCanceledException);
  EXPECT_TRUE(sink->text.empty());
}

TEST(SGMLTranslationChainLimitTest, AnElevenMegabytePageTranslatesWhole) {
  // More tokens than a 24-bit serial numbers: the page once stopped short.
  const std::u16string paragraph = u"<P>One <EM>more</EM> sentence of the long page.</P>\n";
  std::u16string page;
  // The paragraph has 52 units, so the loop stops after 211,539 of them at 11,000,028 units; the
  // extra paragraph in the reservation covers that overshoot.
  page.reserve(11'000'000 + paragraph.size());
  while (page.size() < 11'000'000) page += paragraph;
  auto source = testing::ChunkSource::Split(page, 65536);
  auto sink = MakeComObject<TextSink>();
  testing::UpperCaseChainHelper helper(source->Identity(), sink->Identity(), u"");
  helper.Run();
  // ToUpper can serve as the expected page because its tags are upper case already. A failure
  // prints two lengths, where EXPECT_EQ would print both strings.
  EXPECT_TRUE(sink->text == ToUpper(page)) << sink->text.size() << " of " << page.size();
}

TEST(SGMLTranslationChainLimitTest, RunningOutOfSerialsFailsTheRun) {
  std::u16string page;
  for (int i = 0; i < 200; ++i) page += u"<P>One <EM>more</EM> sentence.</P>\n";
  auto source = testing::ChunkSource::Split(page, 64);
  auto sink = MakeComObject<TextSink>();
  // The page holds 200 paragraphs of 35 units, 7000 in all, against a limit of 2000, so the
  // serials run out partway through.
  testing::UpperCaseChainHelper helper(source->Identity(), sink->Identity(), u"", 2000);
  EXPECT_THROW(helper.Run(), TokenSerialsExhausted);
  // What was written before is whole sentences of the translation, and not all of them.
  const std::u16string whole = ToUpper(page);
  EXPECT_LT(sink->text.size(), whole.size());
  EXPECT_EQ(sink->text, whole.substr(0, sink->text.size()));
}

}  // namespace
}  // namespace pellam::chain
