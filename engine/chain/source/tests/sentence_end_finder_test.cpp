/*
 * Checks the sentence ends found in fake client sources, read in small chunks or as sentences.
 * PlainEnds joins the finder to a plain-rule grabber, so the tests cover both together with the
 * stream between them. Expected values are positions from the start of the source, also when the
 * search starts later.
 */
#include "engine/chain/source/sentence_end_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chain/sentence_grabber.h"
#include "engine/testing/fake_sources.h"
#include "platform/base/hresult_exception.h"

namespace pellam::chain {
namespace {

using testing::ChunkSource;
using testing::NotASource;
using testing::SentenceSource;

// The ends by the plain sentence rule.
std::vector<UINT> PlainEnds(IUnknown* source, UINT start_from, UINT millisec) {
  // A new grabber for each search; the lambda holds it by reference, so it must live until
  // FindEnds returns.
  SentenceGrabber grabber;
  return SentenceEndFinder::FindEnds(
      source, start_from, millisec,
      [&](SentenceLexer::InputCharStream& stream) { return grabber.MeasureNextSentence(stream); });
}

TEST(SentenceEndFinder, FindNextEndWalksAPlainText) {
  // Chunks of three make sentences straddle the client's reads.
  const std::u16string text = u"Hello world. This is";
  struct Case {
    UINT start;
    std::vector<UINT> ends;  // empty: the input has ended
  };
  // The blank after a full stop belongs to the next sentence: "Hello world." ends at 12 and " This
  // is" adds 8, giving 20. A start at 5, inside the first sentence, still finds 12.
  const Case cases[] = {{0, {12}}, {12, {20}}, {5, {12}}, {20, {}}, {400, {}}};
  for (const Case& c : cases) {
    EXPECT_EQ(PlainEnds(ChunkSource::Split(text, 3).Get(), c.start, 0), c.ends)
        << "from " << c.start;
  }
}

TEST(SentenceEndFinder, LongTextsAreCutAtTheWindowAndLineBreaksKept) {
  // With no sentence end in sight the cut falls at the window, 600, and the remaining 100
  // characters end at 700.
  const std::u16string words(700, u'w');
  EXPECT_EQ(PlainEnds(ChunkSource::Split(words, 64).Get(), 0, 0), std::vector<UINT>{600});
  EXPECT_EQ(PlainEnds(ChunkSource::Split(words, 64).Get(), 600, 0), std::vector<UINT>{700});
  EXPECT_EQ(PlainEnds(ChunkSource::Split(u"\r\n\r\n\n", 1).Get(), 0, 0), std::vector<UINT>{5});
}

TEST(SentenceEndFinder, TimedListsEveryEndInTime) {
  const std::u16string text = u"One. Two! Three? Four";
  // The lengths are 4, 5, 7 and 5, each later sentence counting its leading blank. A minute is
  // ample, so the end of the input stops the list.
  EXPECT_EQ(PlainEnds(ChunkSource::Split(text, 4).Get(), 0, 60000),
            (std::vector<UINT>{4, 9, 16, 21}));
  EXPECT_EQ(PlainEnds(ChunkSource::Split(text, 4).Get(), 9, 60000), (std::vector<UINT>{16, 21}));
  // No time at all yields exactly the first sentence.
  EXPECT_EQ(PlainEnds(ChunkSource::Split(text, 4).Get(), 0, 0), std::vector<UINT>{4});
  // An exhausted source gives no ends.
  EXPECT_TRUE(PlainEnds(ChunkSource::Split(text, 4).Get(), 21, 60000).empty());
}

TEST(SentenceEndFinder, ReadsSentenceSourcesToo) {
  // The second piece adds the 7 characters of " Three." to 8, so positions run on across pieces.
  std::vector<SentenceSource::Sentence> sentences(2);
  sentences[0].text = u"One two.";
  sentences[1].text = u" Three.";
  EXPECT_EQ(PlainEnds(MakeComObject<SentenceSource>(std::move(sentences)).Get(), 0, 60000),
            (std::vector<UINT>{8, 15}));
}

TEST(SentenceEndFinder, FailuresAreRaised) {
  constexpr HRESULT kFault = static_cast<HRESULT>(0x80030005);
  struct Case {
    const char* name;
    ComPtr<IUnknown> source;
    HRESULT expected;
  };
  // The first two fail while the stream is opened. The last gives text without a sentence end, so
  // the search has to read on and meets the fault.
  const Case cases[] = {
      {"null source", nullptr, E_INVALIDARG},
      {"not a source", MakeComObject<NotASource>(), E_NOINTERFACE},
      {"failing source", MakeComObject<ChunkSource>(std::vector<std::u16string>{u"No end"}, kFault),
       kFault},
  };
  for (const Case& c : cases) {
    try {
      PlainEnds(c.source.Get(), 0, 60000);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const HresultException& e) {
      EXPECT_EQ(e.hr(), c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace pellam::chain
