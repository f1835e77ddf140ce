/*
 * Checks the sentence ends reported for text read from COM source objects, singly through
 * FindNextEnd or as an array through FindNextEndsTimed. Ends are offsets from the start of the
 * source, not from the start argument. Calls that should succeed each get a newly built source,
 * and results are preset so that an untouched one shows.
 */
#include "engine/chain/sentence_end_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chain/tests/fake_sources.h"
#include "platform/com/safearray.h"

namespace pellam::chain {
namespace {

using testing::ChunkSource;
using testing::NotASource;
using testing::SentenceSource;

// The vector is a copy, so it stays valid after the lock on the array data ends with this
// function.
std::vector<UINT> Ends(const Variant& v) {
  EXPECT_EQ(v.vt(), VT_ARRAY | VT_UI4);
  EXPECT_EQ(SafeArrayGetDim(v->parray), 1u);
  LONG lower = -1;
  EXPECT_EQ(SafeArrayGetLBound(v->parray, 1, &lower), S_OK);
  EXPECT_EQ(lower, 0);
  SafeArrayDataLock lock(v->parray);
  std::span<UINT> ends = lock.Elements<UINT>();
  return {ends.begin(), ends.end()};
}

TEST(SentenceEndFinder, FindNextEndWalksAPlainText) {
  // Chunks of three make sentences straddle the client's reads.
  const std::u16string text = u"Hello world. This is";
  struct Case {
    UINT start;
    UINT end;
  };
  // A start inside a sentence gives that sentence's end: 5 gives 12, just as 0 does. At 20, the
  // text's length, or beyond it, the call still returns S_OK but leaves the preset 777 alone.
  const Case cases[] = {{0, 12}, {12, 20}, {5, 12}, {20, 777}, {400, 777}};
  for (const Case& c : cases) {
    UINT end = 777;
    EXPECT_EQ(SentenceEndFinder::FindNextEnd(ChunkSource::Split(text, 3).Get(), c.start, &end),
              S_OK);
    EXPECT_EQ(end, c.end) << "from " << c.start;
  }
}

TEST(SentenceEndFinder, LongTextsAreCutAtTheWindowAndLineBreaksKept) {
  const std::u16string words(700, u'w');
  UINT end = 0;
  auto source = ChunkSource::Split(words, 64);
  EXPECT_EQ(SentenceEndFinder::FindNextEnd(source.Get(), 0, &end), S_OK);
  // With no sentence end in 700 letters the cut falls at 600; starting there, the remaining 100
  // end at 700.
  EXPECT_EQ(end, 600u);
  EXPECT_EQ(SentenceEndFinder::FindNextEnd(ChunkSource::Split(words, 64).Get(), 600, &end), S_OK);
  EXPECT_EQ(end, 700u);

  // Chunks of one character split each CR LF pair between two reads, yet the five line break
  // characters come back as one sentence.
  EXPECT_EQ(SentenceEndFinder::FindNextEnd(ChunkSource::Split(u"\r\n\r\n\n", 1).Get(), 0, &end),
            S_OK);
  EXPECT_EQ(end, 5u);
}

TEST(SentenceEndFinder, TimedListsEveryEndInTime) {
  const std::u16string text = u"One. Two! Three? Four";
  Variant ends;
  EXPECT_EQ(SentenceEndFinder::FindNextEndsTimed(ChunkSource::Split(text, 4).Get(), 0, 60000,
                                                 ends.Receive()),
            S_OK);
  // The last end, 21, is the text's length, as "Four" has no closing mark.
  EXPECT_EQ(Ends(ends), (std::vector<UINT>{4, 9, 16, 21}));

  EXPECT_EQ(SentenceEndFinder::FindNextEndsTimed(ChunkSource::Split(text, 4).Get(), 9, 60000,
                                                 ends.Receive()),
            S_OK);
  EXPECT_EQ(Ends(ends), (std::vector<UINT>{16, 21}));

  // No time at all still yields the first sentence.
  EXPECT_EQ(
      SentenceEndFinder::FindNextEndsTimed(ChunkSource::Split(text, 4).Get(), 0, 0, ends.Receive()),
      S_OK);
  std::vector<UINT> first = Ends(ends);
  // Stops the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), 4u);

  // An exhausted source gives an empty array.
  EXPECT_EQ(SentenceEndFinder::FindNextEndsTimed(ChunkSource::Split(text, 4).Get(), 21, 60000,
                                                 ends.Receive()),
            S_OK);
  EXPECT_TRUE(Ends(ends).empty());
}

TEST(SentenceEndFinder, ReadsSentenceSourcesToo) {
  std::vector<SentenceSource::Sentence> sentences(2);
  sentences[0].text = u"One two.";
  sentences[1].text = u" Three.";
  Variant ends;
  EXPECT_EQ(
      SentenceEndFinder::FindNextEndsTimed(
          MakeComObject<SentenceSource>(std::move(sentences)).Get(), 0, 60000, ends.Receive()),
      S_OK);
  // Offsets run on across the source's sentences: 8 characters, then 7 more, make 15.
  EXPECT_EQ(Ends(ends), (std::vector<UINT>{8, 15}));
}

TEST(SentenceEndFinder, FailuresLeaveTheResultsAlone) {
  // The source's own failure code is not passed on; the caller sees E_FAIL.
  constexpr HRESULT kFault = static_cast<HRESULT>(0x80030005);
  struct Case {
    const char* name;
    ComPtr<IUnknown> source;
    HRESULT expected;
  };
  const Case cases[] = {
      {"null source", nullptr, E_INVALIDARG},
      {"not a source", MakeComObject<NotASource>(), E_FAIL},
      {"failing source", MakeComObject<ChunkSource>(std::vector<std::u16string>{u"No end"}, kFault),
       E_FAIL},
  };
  for (const Case& c : cases) {
    UINT end = 777;
    EXPECT_EQ(SentenceEndFinder::FindNextEnd(c.source.Get(), 0, &end), c.expected) << c.name;
    EXPECT_EQ(end, 777u) << c.name;
    // Starts as a VT_I4, so a failed call that cleared or replaced the result would change the
    // type checked below.
    Variant ends(LONG{5});
    EXPECT_EQ(SentenceEndFinder::FindNextEndsTimed(c.source.Get(), 0, 60000, ends.get()),
              c.expected)
        << c.name;
    EXPECT_EQ(ends.vt(), VT_I4) << c.name;
  }
}

}  // namespace
}  // namespace pellam::chain
