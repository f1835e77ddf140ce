// The output engine's sink: sentences reach the client with word
// information taken back to the client's text through the input engine's
// stored sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "composite/dict_source_fixup_translation_sink.h"
#include "composite/splitter_translation_source.h"
#include "composite/tests/write_sentence.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/com/co_runtime.h"

namespace pellam::composite {
namespace {

using chain::testing::ChunkSource;
using chain::testing::NotASource;
using engine::kNoDictionary;
using engine::TextRange;
using engine::WordAlignments;
using engine::testing::PlainRecordingSink;
using testing::Word;
using testing::WriteSentence;
using testing::WriteWords;

// The ten arrays as integers, so that entries without source ranges show.
struct RawSentence {
  std::u16string text;
  LONG consumed = 0;
  // Kept in the order of the WriteSentence parameters. The arrays differ in length: the dictionary
  // ids have one element per word, the source arrays one per source range.
  std::array<std::vector<int32_t>, engine::kWordArrayCount> arrays;
  std::vector<int32_t>& dict_ids() { return arrays[0]; }
  std::vector<int32_t>& source_starts() { return arrays[2]; }
  std::vector<int32_t>& source_pos() { return arrays[4]; }
  // For each source range, the index of the word it belongs to. A word without a source range has
  // no element here.
  std::vector<int32_t>& source_entries() { return arrays[5]; }
  std::vector<int32_t>& target_starts() { return arrays[6]; }
};

// Copies everything out, because the arrays and the text belong to the caller and may be gone
// after the call.
RawSentence Raw(const std::array<VARIANT*, engine::kWordArrayCount>& arrays, LONG consumed,
                BSTR text) {
  RawSentence raw{std::u16string(BstrView(text)), consumed, {}};
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    engine::SafeArrayReader reader(arrays[i]);
    const auto* data = static_cast<const int32_t*>(reader.data());
    // The reader gives its size in bytes, so 12 bytes are three integers.
    raw.arrays[i].assign(data, data + reader.size_bytes() / sizeof(int32_t));
  }
  return raw;
}

// Shared by both recording sinks. The lock is needed because the concurrency test writes from four
// threads.
class RawRecord {
 public:
  void Add(RawSentence s) {
    std::lock_guard lock(mu_);
    written_.push_back(std::move(s));
  }
  // Returns a copy, so a test can index into it and call the accessors while writers go on.
  std::vector<RawSentence> written() const {
    std::lock_guard lock(mu_);
    return written_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<RawSentence> written_;
};

// Takes sentences with word information but no plain text, and does not implement the intermediate
// interface. Tests rely on both gaps.
class RawFancySink final : public ComObject<RawFancySink, DispatchImpl<IFancyTranslationSink>>,
                           public RawRecord {
 public:
  HRESULT WriteSentence(VARIANT a0, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5,
                        VARIANT a6, VARIANT a7, VARIANT a8, VARIANT a9, LONG consumed,
                        BSTR text) override {
    // The VARIANTs arrive by value, so their addresses are good until this call returns; Raw has
    // copied the contents by then.
    Add(Raw({&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9}, consumed, text));
    return S_OK;
  }
};

class RawIntermediateSink final
    : public ComObject<RawIntermediateSink, DispatchImpl<IIntermediateTranslationSink>>,
      public RawRecord {
 public:
  // The answer can be a failure, to show whether the caller pays attention to it.
  explicit RawIntermediateSink(HRESULT answer = S_OK) : answer_(answer) {}
  HRESULT WriteIntermediateSentence(VARIANT a0, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4,
                                    VARIANT a5, VARIANT a6, VARIANT a7, VARIANT a8, VARIANT a9,
                                    LONG consumed, BSTR text) override {
    // Recorded before answering, so a sentence shows up even when the call reports failure.
    Add(Raw({&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9}, consumed, text));
    return answer_;
  }

 private:
  const HRESULT answer_;
};

class FixupSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The splitter sinks need a source object to be made with. No test here reads from it, so an
    // object that is not a source will do.
    source_ =
        MakeComObject<SplitterTranslationSource>(MakeComObject<NotASource>().Get(), false, false);
  }
  void TearDown() override { CoUninitialize(); }

  // The third argument turns on the line ends around stored sentences; it stays off here, and the
  // markup test makes its own sink with it on.
  ComPtr<SplitterSink> Splitter(bool jes = false) {
    return MakeComObject<SplitterSink>(source_, nullptr, false, jes);
  }

  // The input engine's sentence: "Guten Tag" (client text 0..9) became
  // "Good day"; "Guten" -> "Good", "Tag" -> "day".
  static WordAlignments InputWords() {
    // Each word gives its source range, its target range, its dictionary id and its part of
    // speech. "Tag" is 6..9 of the client's text and "day" is 5..8 of "Good day".
    return {Word({0, 5}, {0, 4}, 11, 0x7001, 0x21), Word({6, 3}, {5, 3}, 12, 0x7002, 0x22)};
  }

  ComPtr<SplitterTranslationSource> source_;
};

TEST_F(FixupSinkTest, WordsTakeTheirSourcesFromTheInputWordTheyTranslate) {
  auto splitter = Splitter();
  // The input sentence has to be stored before the output engine writes, since the fixup sink
  // looks it up at that moment.
  ASSERT_EQ(WriteSentence(splitter.Get(), InputWords(), 9, u"Good day"), S_OK);
  auto client = MakeComObject<RawFancySink>();
  auto fixup =
      MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, false);
  // The output engine read "Good day" and wrote "Buenos dias": "dias" from
  // "day" (position 5), "Buenos" from "Good" (position 1, inside 0..4), and a
  // word from position 4 (the space), which no input word covers.
  const WordAlignments output{Word({5, 3}, {7, 4}, 41, 0x00AB0031),
                              Word({1, 2}, {0, 6}, 42, 0x00000032), Word({4, 1}, {6, 1}, 43, 0x33)};
  ASSERT_EQ(WriteSentence(fixup.Get(), output, 8, u"Buenos dias"), S_OK);

  ASSERT_EQ(client->written().size(), 1u);
  RawSentence got = client->written()[0];
  EXPECT_EQ(got.text, u"Buenos dias");
  EXPECT_EQ(got.consumed, 9) << "counted in the client's characters";
  // The dictionary ids are blanked for all three words, including the one that no input word
  // covers.
  EXPECT_EQ(got.dict_ids(), (std::vector<int32_t>{kNoDictionary, kNoDictionary, kNoDictionary}));
  // Source ranges per entry: entry 0 <- "Tag", entry 1 <- "Guten", entry 2 none.
  EXPECT_EQ(got.source_starts(), (std::vector<int32_t>{6, 0}));
  // The third word lost its source range, so two ranges remain for three words.
  EXPECT_EQ(got.source_entries(), (std::vector<int32_t>{0, 1}));
  // For "dias", 0x7002 from "Tag" goes into the upper half and 0x0031 stays in the lower, giving
  // 0x70020031. The 0x00AB that the output engine had put in the upper half is dropped.
  EXPECT_EQ(got.source_pos(), (std::vector<int32_t>{0x70020031, 0x70010032}))
      << "input part of speech above, output part of speech below";
  EXPECT_EQ(got.target_starts(), (std::vector<int32_t>{7, 0, 6})) << "targets unchanged";
}

// With markup the splitter sink frames each stored sentence with line ends,
// which the output engine writes back around its translation: the client
// gets the translation without them, its target ranges moved along.
TEST_F(FixupSinkTest, TheFrameOfAMarkedUpSentenceDoesNotReachTheClient) {
  const struct {
    const char* what;
    bool jes;
    std::u16string_view output;  // as the output engine wrote it
    std::u16string_view client;  // as the client gets it
    // Counted in the client's text. In the second case "Buenos" is at 4 in the output; one line
    // end of two characters is removed before it, which leaves 2.
    std::vector<int32_t> target_starts;
    std::vector<int32_t> target_lengths;
  } cases[] = {
      {"framed on both sides", false, u"\r\nBuenos dias\r\n", u"Buenos dias", {0, 7}, {6, 4}},
      {"a line end of the text itself stays",
       false,
       u"\r\n\r\nBuenos dias\r\n\r\n",
       u"\r\nBuenos dias\r\n",
       {2, 9},
       {6, 4}},
      {"no frame written", false, u"Buenos dias", u"Buenos dias", {0, 7}, {6, 4}},
      {"only a line end", false, u"\r\n", u"", {0, 0}, {0, 0}},
      {"framed before only, then a space",
       true,
       u"\r\nBuenos dias",
       u"Buenos dias ",
       {0, 7},
       {6, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pair of sinks for each case, so the sentence written is again the first on both sides
    // and the two are matched.
    auto splitter = MakeComObject<SplitterSink>(source_, nullptr, true, c.jes);
    ASSERT_EQ(WriteSentence(splitter.Get(), InputWords(), 9, u"Good day"), S_OK);
    auto client = MakeComObject<RawFancySink>();
    auto intermediate = MakeComObject<RawIntermediateSink>();
    auto fixup = MakeComObject<DictSourceFixupTranslationSink>(client.Get(), intermediate.Get(),
                                                               splitter, c.jes);
    // "Buenos" and "dias" where the output engine wrote them.
    const auto at = static_cast<int32_t>(c.output.find(u'B'));
    // In the case with just a line end there is no "B", the search result becomes -1, and both
    // words get empty target ranges at 0.
    const bool words = at >= 0;
    // Source positions count in the framed text: after the leading line end "Good" starts at 2 and
    // "day" at 7. "Buenos " is seven characters long, so "dias" starts at at + 7.
    const WordAlignments output{Word({2, 4}, {words ? at : 0, words ? 6 : 0}, 41),
                                Word({7, 3}, {words ? at + 7 : 0, words ? 4 : 0}, 42)};
    ASSERT_EQ(WriteSentence(fixup.Get(), output, 12, c.output), S_OK);
    ASSERT_EQ(client->written().size(), 1u);
    RawSentence got = client->written()[0];
    EXPECT_EQ(got.text, c.client);
    EXPECT_EQ(got.target_starts(), c.target_starts);
    EXPECT_EQ(got.arrays[7], c.target_lengths);
    // The 12 given by the output engine counts framed intermediate text; the client gets the 9
    // stored with the input sentence.
    EXPECT_EQ(got.consumed, 9);
    // The intermediate sentence is the stored one, frame and all.
    ASSERT_EQ(intermediate->written().size(), 1u);
    EXPECT_EQ(intermediate->written()[0].text, c.jes ? u"\r\nGood day" : u"\r\nGood day\r\n");
  }
}

TEST_F(FixupSinkTest, SentencesBeyondTheStoredOnesPassUnchanged) {
  auto splitter = Splitter();
  ASSERT_EQ(WriteSentence(splitter.Get(), InputWords(), 9, u"Good day"), S_OK);
  auto client = MakeComObject<RawFancySink>();
  auto fixup =
      MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, false);
  const WordAlignments output{Word({0, 4}, {0, 6}, 41, 0x31)};
  ASSERT_EQ(WriteSentence(fixup.Get(), output, 8, u"first"), S_OK);
  // The first sentence used up the one stored, so this one has no partner and keeps its own count,
  // dictionary id, source range and part of speech.
  ASSERT_EQ(WriteSentence(fixup.Get(), output, 3, u"second"), S_OK);
  RawSentence second = client->written().at(1);
  EXPECT_EQ(second.consumed, 3);
  EXPECT_EQ(second.dict_ids(), std::vector<int32_t>{41});
  EXPECT_EQ(second.source_starts(), std::vector<int32_t>{0});
  EXPECT_EQ(second.source_pos(), std::vector<int32_t>{0x31});
}

TEST_F(FixupSinkTest, TextWrittenByTheInputEngineLeavesSentencesUnchanged) {
  auto splitter = Splitter();
  // Plain text brings no words and no count to pair with, so the sentence below keeps its id 41
  // and its count of 8.
  ASSERT_EQ(splitter->WriteCharacters(Bstr(u"Good day").Get()), S_OK);
  auto client = MakeComObject<RawFancySink>();
  auto fixup =
      MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, false);
  ASSERT_EQ(WriteSentence(fixup.Get(), {Word({0, 4}, {0, 6}, 41)}, 8, u"x"), S_OK);
  EXPECT_EQ(client->written().at(0).dict_ids(), std::vector<int32_t>{41});
  EXPECT_EQ(client->written().at(0).consumed, 8);
}

TEST_F(FixupSinkTest, TheIntermediateSinkGetsEachPairedInputSentenceFirst) {
  auto splitter = Splitter();
  ASSERT_EQ(WriteSentence(splitter.Get(), InputWords(), 9, u"Good day"), S_OK);
  // Both rounds use the same splitter. The position in the stored sentences belongs to the fixup
  // sink, so each new one starts at the first sentence again.
  for (HRESULT answer : {S_OK, E_FAIL}) {
    auto client = MakeComObject<RawFancySink>();
    auto intermediate = MakeComObject<RawIntermediateSink>(answer);
    auto fixup = MakeComObject<DictSourceFixupTranslationSink>(client.Get(), intermediate.Get(),
                                                               splitter, false);
    ASSERT_EQ(WriteSentence(fixup.Get(), {Word({0, 4}, {0, 6}, 41)}, 8, u"one"), S_OK)
        << "the intermediate sink's answer is not looked at";
    ASSERT_EQ(WriteSentence(fixup.Get(), {Word({0, 4}, {0, 6}, 41)}, 8, u"two"), S_OK);
    ASSERT_EQ(intermediate->written().size(), 1u) << "only paired sentences";
    RawSentence got = intermediate->written()[0];
    EXPECT_EQ(got.text, u"Good day");
    EXPECT_EQ(got.consumed, 9);
    // The intermediate sink gets a copy with the dictionary ids blanked, while the parts of speech
    // stay as the input engine gave them.
    EXPECT_EQ(got.dict_ids(), (std::vector<int32_t>{kNoDictionary, kNoDictionary}));
    EXPECT_EQ(got.source_pos(), (std::vector<int32_t>{0x7001, 0x7002}));
    EXPECT_EQ(client->written().size(), 2u);
  }
  // The stored sentence itself keeps its dictionary ids.
  EXPECT_EQ(splitter->LookUp(0).sentence->words[0].GetDictID(), 11);

  auto client = MakeComObject<RawFancySink>();
  // Lacks the intermediate interface. The fixup sink has to go on without it and still deliver to
  // the client.
  auto not_intermediate = MakeComObject<RawFancySink>();
  auto fixup = MakeComObject<DictSourceFixupTranslationSink>(client.Get(), not_intermediate.Get(),
                                                             splitter, false);
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 8, u"one"), S_OK);
  EXPECT_EQ(client->written().size(), 1u);
  EXPECT_TRUE(not_intermediate->written().empty());
}

TEST_F(FixupSinkTest, TheLatestStoredSentenceGetsATrailingSpaceForJapaneseEnglishSpanish) {
  auto splitter = Splitter(true);
  // Both sentences are stored before any output is written, so the first is no longer the latest
  // when its translation arrives.
  ASSERT_EQ(WriteSentence(splitter.Get(), {}, 3, u"one"), S_OK);
  ASSERT_EQ(WriteSentence(splitter.Get(), {}, 3, u"two"), S_OK);
  auto client = MakeComObject<RawFancySink>();
  auto fixup = MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, true);
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 3, u"uno"), S_OK);   // a later one is stored
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 3, u"dos"), S_OK);   // the latest
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 3, u"tres"), S_OK);  // none stored
  std::vector<std::u16string> texts;
  for (const RawSentence& s : client->written()) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"uno", u"dos ", u"tres"}));
}

// With a plain sink each sentence is compared with the first stored one. That is also the latest
// here, so both "uno" and "dos" get a space; had the count advanced, "dos" would have found no
// partner and got none.
TEST_F(FixupSinkTest, APlainClientSinkGetsTextAndTheCountNeverAdvances) {
  auto splitter = Splitter(true);
  ASSERT_EQ(WriteSentence(splitter.Get(), {}, 3, u"one"), S_OK);
  auto client = MakeComObject<PlainRecordingSink>();
  auto fixup = MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, true);
  ASSERT_EQ(WriteSentence(fixup.Get(), {Word({0, 1}, {0, 1})}, 3, u"uno"), S_OK);
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 3, u"dos"), S_OK);
  // An empty sentence gets no space, otherwise two would stand before "raw".
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 3, u""), S_OK);
  // Plain text is passed on as it is, with no space added.
  ASSERT_EQ(fixup->WriteCharacters(Bstr(u"raw").Get()), S_OK);
  EXPECT_EQ(client->text(), u"uno dos raw");
}

TEST_F(FixupSinkTest, ClientSinksWithoutTheInterfaceAndMalformedArraysFail) {
  auto splitter = Splitter();
  ASSERT_EQ(WriteSentence(splitter.Get(), InputWords(), 9, u"Good day"), S_OK);
  // The object given as the client is a source and implements neither sink interface, so sentences
  // and plain text fail with different codes.
  auto no_sink = MakeComObject<DictSourceFixupTranslationSink>(
      MakeComObject<ChunkSource>(std::vector<std::u16string>{}).Get(), nullptr, splitter, false);
  EXPECT_EQ(WriteSentence(no_sink.Get(), {}, 1, u"x"), E_NOINTERFACE);
  EXPECT_EQ(no_sink->WriteCharacters(Bstr(u"x").Get()), E_NOTIMPL);

  auto client = MakeComObject<RawFancySink>();
  auto fixup =
      MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, false);
  // This client takes sentences but not plain text, so the fixup sink has nowhere to send the
  // characters.
  EXPECT_EQ(fixup->WriteCharacters(Bstr(u"x").Get()), E_NOTIMPL);
  // A number where the first array is expected, which makes the arrays unreadable.
  Variant bad(LONG{3});
  Variant empty;
  EXPECT_EQ(fixup->WriteSentence(*bad, *empty, *empty, *empty, *empty, *empty, *empty, *empty,
                                 *empty, *empty, 1, Bstr(u"x").Get()),
            E_INVALIDARG);
  // The failed sentence took no place: the next one is still paired with the first.
  ASSERT_EQ(WriteSentence(fixup.Get(), {}, 1, u"y"), S_OK);
  // The 9 comes from the stored sentence; an unpaired one would have kept the 1 it was written
  // with.
  EXPECT_EQ(client->written().at(0).consumed, 9);
}

TEST_F(FixupSinkTest, ConcurrentWritersEachPairWithTheirOwnStoredSentence) {
  // Must be a multiple of the four writers, so that they write exactly as many sentences as are
  // stored.
  constexpr int kSentences = 40;
  auto splitter = Splitter();
  for (int i = 0; i < kSentences; ++i) {
    // The counts 100 to 139 are all different and mark which stored sentence an output was paired
    // with.
    ASSERT_EQ(WriteSentence(splitter.Get(), {}, 100 + i, u"s"), S_OK);
  }
  auto client = MakeComObject<RawFancySink>();
  auto fixup =
      MakeComObject<DictSourceFixupTranslationSink>(client.Get(), nullptr, splitter, false);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < kSentences / 4; ++i) WriteSentence(fixup.Get(), {}, 1, u"o");
    });
  }
  // All writers must have ended before the record is read, or sentences could be missing from it.
  for (std::thread& w : writers) w.join();
  std::set<LONG> consumed;
  for (const RawSentence& s : client->written()) consumed.insert(s.consumed);
  // Two writers taking the same stored sentence would repeat a count and make the set smaller than
  // 40. A sentence left unpaired would bring in its own count of 1, which the lower bound below
  // would catch.
  EXPECT_EQ(consumed.size(), static_cast<std::size_t>(kSentences));
  EXPECT_EQ(*consumed.begin(), 100);
  EXPECT_EQ(*consumed.rbegin(), 100 + kSentences - 1);
}

}  // namespace
}  // namespace pellam::composite
