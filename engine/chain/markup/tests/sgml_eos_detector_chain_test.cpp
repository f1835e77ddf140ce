/*
 * Runs marked-up strings through a sentence-grabbing chain and checks where it cuts them, then
 * drives the ender class underneath on its own. A StringTokenSource feeds the chain, and the
 * sentences come back as source text, markup and references included, so in the tables here the
 * pieces joined in order give the input again. The scheme passed to the chain decides which tags
 * cut. The ender test replaces the filling step with a scripted one, so that the order of filling,
 * queueing and passing through can be counted.
 */
#include "engine/chain/markup/sgml_eos_detector_chain.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/chain/markup/markup_stage_dump.h"
#include "engine/chain/markup/sgml_sentence_ender.h"
#include "engine/chain/markup/string_token_source.h"
#include "engine/testing/test_error_sink.h"

namespace pellam::chain {
namespace {

// The sentences the chain grabs from `text`, up to the first empty one.
std::vector<std::u16string> GrabAll(StringTokenSource& head, const std::string& scheme) {
  SGMLEOSDetectorChain chain(&head, scheme, nullptr);
  std::vector<std::u16string> sentences;
  // An empty sentence is the end signal and is tested before it is stored, so empty text gives an
  // empty list, not a list holding one empty string.
  for (std::u16string sentence; !(sentence = chain.GrabNextSentence()).empty();) {
    sentences.push_back(sentence);
    // Stops a chain that never signals its end: after 21 sentences the helper returns, and the
    // comparison fails instead of the test hanging.
    if (sentences.size() > 20) break;
  }
  return sentences;
}

std::vector<std::u16string> GrabAll(std::u16string text) {
  StringTokenSource head(std::move(text), nullptr, nullptr);
  return GrabAll(head, "builtin://HTMLMarkup");
}

TEST(SGMLEOSDetectorChainTest, GrabsSourceTextUpToEachBreakingBoundary) {
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> sentences;
  } const cases[] = {
      {u"One. Two.", {u"One. Two."}},
      {u"Tom &amp; Jerry<P>next", {u"Tom &amp; Jerry", u"<P>", u"next"}},
      {u"a &#65;&copy b<BR>", {u"a &#65;&copy b", u"<BR>"}},
      // A no-translate region counts with its references as written.
      {u"x <CODE>a &lt; b</CODE> y", {u"x ", u"<CODE>a &lt; b</CODE>", u" y"}},
      // A preserved reference travels as markup and character; it counts once.
      {u"a&nbsp;b<BR>", {u"a&nbsp;b", u"<BR>"}},
      {u"x <CODE>a&nbsp;b</CODE>", {u"x ", u"<CODE>a&nbsp;b</CODE>"}},
      {u"<EM>inline</EM> markup stays", {u"<EM>inline</EM> markup stays"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GrabAll(std::u16string(c.text)), c.sentences)
        << MarkupStageDump::Escape(std::u16string(c.text));
  }
}

TEST(SGMLEOSDetectorChainTest, UserCancelEndsAGrab) {
  StringTokenSource head(u"abc def", nullptr, nullptr);
  // Offset 3 lies between "abc" and the space. The control token adds no text of its own, and the
  // space opens the second sentence.
  head.AddControlToken(3, token_type::kUserCancel);
  EXPECT_EQ(GrabAll(head, "builtin://HTMLMarkup"), (std::vector<std::u16string>{u"abc", u" def"}));
}

TEST(SGMLEOSDetectorChainTest, WithoutSchemeMarkupDoesNotBreak) {
  StringTokenSource head(u"Tom &amp; Jerry<P>next", nullptr, nullptr);
  // The same text as in the table above, where <P> cuts it in three. With an empty scheme nothing
  // marks <P> as breaking.
  EXPECT_EQ(GrabAll(head, ""), std::vector<std::u16string>{u"Tom &amp; Jerry<P>next"});
}

TEST(SGMLEOSDetectorChainTest, AMissingSchemeIsReportedAndReadingGoesOn) {
  StringTokenSource head(u"a<P>b", nullptr, nullptr);
  RecordingErrorSink errors;
  SGMLEOSDetectorChain chain(&head, "file:///nonexistent/scheme.mks", &errors);
  // The failed load leaves the chain as usable as one without a scheme, so <P> stays inside the
  // one sentence.
  EXPECT_EQ(chain.GrabNextSentence(), u"a<P>b");
  ASSERT_FALSE(errors.reports.empty());
  EXPECT_EQ(errors.Codes(), std::vector<int>{kErrorSchemeNotFound});
}

// An ender whose sentences are fixed runs of upstream tokens.
class CountingEnder final : public SGMLSentenceEnder {
 public:
  CountingEnder(Producer* upstream, TokenAllocator* allocator)
      : SGMLSentenceEnder(upstream, allocator, nullptr) {}
  int fills = 0;

 protected:
  void FillQueue() override {
    ++fills;
    if (fills % 2 == 1) return;  // a fill may yield nothing; Produce asks again
    // Pulls a single upstream token and closes the sentence at once, so each even-numbered fill
    // queues two tokens.
    queue().push_back(PullUpstream());
    queue().push_back(allocator_->NewToken(token_type::kEndOfSentence));
  }
};

TEST(SGMLSentenceEnderTest, HandsOutQueuedSentencesOrPassesThroughWhenDisabled) {
  TokenAllocator allocator;
  TokenTextStore store;
  StringTokenSource source(u"ab", &allocator, &store);
  CountingEnder ender(&source, &allocator);
  EXPECT_EQ(TypeOf(ender.Produce()), token_type::kWord);
  EXPECT_EQ(TypeOf(ender.Produce()), token_type::kEndOfSentence);
  // The first Produce needed both fills, since fill 1 queued nothing and fill 2 queued the word
  // and its end. The second Produce was served from the queue and did not fill.
  EXPECT_EQ(ender.fills, 2);

  // Switched off while the queue is empty. Produce now bypasses FillQueue, which keeps the count
  // at 2, and goes on with "b" because "a" was already pulled.
  ender.set_enabled(false);
  EXPECT_EQ(store.Text(ender.Produce()), u"b");
  EXPECT_EQ(TypeOf(ender.Produce()), token_type::kEOF);
  EXPECT_EQ(ender.fills, 2);
}

}  // namespace
}  // namespace pellam::chain
