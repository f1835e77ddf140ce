// The objects through which two chained engines meet: the source splitter
// that records what the input engine reads, the splitter sink that hands the
// input engine's output to the output engine, and the output engine's
// progress object.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "composite/splitter_progress.h"
#include "composite/splitter_sink.h"
#include "composite/splitter_translation_source.h"
#include "composite/tests/write_sentence.h"
#include "engine/testing/fake_sources.h"
#include "engine/testing/recording_client_objects.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/wait_pumping_messages.h"

namespace pellam::composite {
namespace {

using chain::testing::ChunkSource;
using chain::testing::NotASource;
using chain::testing::SentenceSource;
using chain::testing::VectorVariant;
using engine::testing::RecordingProgress;
using testing::Word;
using testing::WriteSentence;

// Drives each object by hand, in the place of the engines that would normally call it. Source
// tests read through the splitter and then check with Substring what it recorded. Sink tests write
// as the input engine does and read as the output engine does, with a second thread where a read
// has to wait. An empty text read with S_OK marks the end of input, so the checks for an empty
// string are checks for the end. The progress tests cover the order in which two parties may
// report Done.
std::u16string Read(ITranslationSource* source, HRESULT expected = S_OK) {
  Bstr text;
  EXPECT_EQ(source->ReadCharacters(text.Receive()), expected);
  return std::u16string(BstrView(text.Get()));
}

// Fits only sentences written without settings: starts must still be VT_EMPTY afterwards, also
// when the read fails. A test that passes settings through has to call the method itself.
std::u16string ReadSentence(IPOSSettingTranslationSource* source, HRESULT expected = S_OK) {
  Bstr text;
  Variant starts, lengths, pos;
  EXPECT_EQ(source->ReadSentence(text.Receive(), starts.get(), lengths.get(), pos.get()), expected);
  EXPECT_EQ(starts->vt, VT_EMPTY);
  return std::u16string(BstrView(text.Get()));
}

class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }

  // A sink over a source splitter that has read `client_text` already.
  ComPtr<SplitterSink> Sink(bool markup, bool jes, std::u16string_view client_text = u"",
                            IDispatch* progress = nullptr) {
    // Replaces the source of an earlier call, so source_ belongs to the sink made last.
    source_ = MakeComObject<SplitterTranslationSource>(
        MakeComObject<ChunkSource>(std::vector<std::u16string>{std::u16string(client_text)}).Get(),
        false, jes);
    // The consumed counts of later WriteSentence calls are positions in what the source has
    // recorded, so the text must be read through it first. With an empty text there is nothing to
    // record.
    if (!client_text.empty()) Read(source_.Get());
    return MakeComObject<SplitterSink>(source_, progress, markup, jes);
  }

  ComPtr<SplitterTranslationSource> source_;
};

// --- Source splitter -----------------------------------------------------------

TEST_F(SplitterTest, SourceHandsOnAndRecordsWhatTheInputEngineReads) {
  auto client = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"Hello ", u"world"});
  auto source = MakeComObject<SplitterTranslationSource>(client.Get(), false, false);
  EXPECT_EQ(Read(source.Get()), u"Hello ");
  EXPECT_EQ(Read(source.Get()), u"world");
  EXPECT_EQ(Read(source.Get()), u"") << "a null text from the client reads as empty";
  // Positions run over all chunks joined together: "Hello world" has 11 characters, and 4 to 7
  // cross the border between the chunks at 6.
  EXPECT_EQ(source->Substring(4, 4), u"o wo");
  EXPECT_EQ(source->Substring(8, 100), u"rld") << "fewer at the end";
  // Position 11 is the end itself and gives an empty text; only 12, beyond the end, throws. The
  // sink relies on this difference for markup sentences that consume nothing more.
  EXPECT_EQ(source->Substring(11, 1), u"");
  EXPECT_THROW(source->Substring(12, 1), HresultException);
}

TEST_F(SplitterTest, SourceTurnsInnerFullWidthMarksIntoFullStopsForJapaneseEnglishSpanish) {
  // Four characters with a full-width mark in the middle and another at the end. Only the inner
  // one is replaced when jes is set; the closing mark stays. The length does not change, so
  // positions in the recording still match the client's text.
  const std::u16string chunk = u"A\uFF01B\uFF1F";
  for (bool jes : {false, true}) {
    auto source = MakeComObject<SplitterTranslationSource>(
        MakeComObject<ChunkSource>(std::vector<std::u16string>{chunk}).Get(), false, jes);
    const std::u16string expected = jes ? u"A\u3002B\uFF1F" : chunk;
    EXPECT_EQ(Read(source.Get()), expected);
    EXPECT_EQ(source->Substring(0, 4), expected) << "what is recorded is what was handed on";
  }
}

TEST_F(SplitterTest, SourceFailures) {
  auto source =
      MakeComObject<SplitterTranslationSource>(MakeComObject<NotASource>().Get(), true, false);
  // A null pointer has its own error code, distinct from the E_NOTIMPL that the two reads below
  // get because the client is no source at all.
  EXPECT_EQ(source->ReadCharacters(nullptr), STG_E_INVALIDPOINTER);
  Read(source.Get(), E_NOTIMPL);
  ReadSentence(source.Get(), E_NOTIMPL);

  // This client gives one chunk and answers E_ACCESSDENIED from then on, so the first read
  // succeeds and the second passes the client's code on unchanged.
  auto failing = MakeComObject<SplitterTranslationSource>(
      MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab"}, E_ACCESSDENIED).Get(), false,
      false);
  EXPECT_EQ(Read(failing.Get()), u"ab");
  Read(failing.Get(), E_ACCESSDENIED);
  EXPECT_EQ(failing->Substring(0, 10), u"ab") << "a failed read records nothing";
}

// Hands out a text together with a failure code. A splitter that looked at the text and not at the
// HRESULT would record "half".
class FailingSentenceSource final
    : public ComObject<FailingSentenceSource, DispatchImpl<IPOSSettingTranslationSource>> {
 public:
  HRESULT ReadSentence(BSTR* data, VARIANT*, VARIANT*, VARIANT*) override {
    *data = AllocBstr(u"half");
    return RPC_E_DISCONNECTED;
  }
};

TEST_F(SplitterTest, ASentenceReadThatFailsIsReportedAndNotRecorded) {
  auto source = MakeComObject<SplitterTranslationSource>(
      MakeComObject<FailingSentenceSource>().Get(), true, false);
  Bstr text;
  Variant starts, lengths, parts;
  EXPECT_EQ(source->ReadSentence(text.Receive(), starts.get(), lengths.get(), parts.get()),
            RPC_E_DISCONNECTED);
  EXPECT_EQ(source->Substring(0, 10), u"");
}

TEST_F(SplitterTest, SourceAnswersSentenceReadsOnlyWhenMadeForThem) {
  auto client = MakeComObject<ChunkSource>(std::vector<std::u16string>{});
  auto plain = MakeComObject<SplitterTranslationSource>(client.Get(), false, false);
  ComPtr<IPOSSettingTranslationSource> pos;
  // The second constructor argument decides whether the interface can be queried at all, so a
  // caller can tell from QueryInterface which way the source has to be read.
  EXPECT_EQ(plain.As(&pos), E_NOINTERFACE);

  std::vector<SentenceSource::Sentence> sentences(1);
  sentences[0].text = u"First.";
  // A settings array in the first slot makes it visible whether the splitter forwards the client's
  // VARIANTs or leaves them empty.
  sentences[0].start = VectorVariant(VT_I4, 2);
  auto with_pos = MakeComObject<SplitterTranslationSource>(
      MakeComObject<SentenceSource>(std::move(sentences)).Get(), true, true);
  ASSERT_EQ(with_pos.As(&pos), S_OK);
  Bstr text;
  Variant starts, lengths, parts;
  EXPECT_EQ(pos->ReadSentence(text.Receive(), starts.get(), lengths.get(), parts.get()), S_OK);
  EXPECT_EQ(BstrView(text.Get()), u"First.");
  EXPECT_EQ(starts->vt, VT_ARRAY | VT_I4) << "the settings pass through";
  EXPECT_EQ(with_pos->Substring(0, 10), u"First.");
}

// --- Splitter sink -----------------------------------------------------------

TEST_F(SplitterTest, NothingWrittenThenDoneEndsTheInputAtOnce) {
  // No write has settled how this sink is read, so after Done both the sentence read and the text
  // read answer with the end.
  auto sink = Sink(false, false);
  EXPECT_EQ(sink->Done(1), S_OK);
  EXPECT_EQ(ReadSentence(sink.Get()), u"");
  EXPECT_EQ(ReadSentence(sink.Get()), u"") << "after Done reads never block";
  EXPECT_EQ(Read(sink.Get()), u"");
}

TEST_F(SplitterTest, SentencesComeOutInOrderAndTheEndOnlyAfterDone) {
  auto sink = Sink(false, false);
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 3, u"one"), S_OK);
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 3, u"two"), S_OK);
  EXPECT_EQ(ReadSentence(sink.Get()), u"one");
  EXPECT_EQ(ReadSentence(sink.Get()), u"two");
  // Nothing is left: the next read waits for the next write.
  auto third = std::async(std::launch::async, [&] { return ReadSentence(sink.Get()); });
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 5, u"three"), S_OK);
  EXPECT_EQ(third.get(), u"three");
  // std::launch::async forces a second thread. A deferred call would run only inside get(), after
  // Done, and would never have to wait. The test passes whether the reader or Done comes first.
  auto end = std::async(std::launch::async, [&] { return ReadSentence(sink.Get()); });
  ASSERT_EQ(sink->Done(0), S_OK);
  EXPECT_EQ(end.get(), u"");
}

TEST_F(SplitterTest, TextReadsNeverEndEarlyWhenTwoWritesShareAWakeUp) {
  auto sink = Sink(false, false);
  ASSERT_EQ(sink->WriteCharacters(Bstr(u"ab").Get()), S_OK);
  ASSERT_EQ(sink->WriteCharacters(Bstr(u"cd").Get()), S_OK);
  // A text read takes everything pending in one go, unlike a sentence read, which takes one write
  // at a time.
  EXPECT_EQ(Read(sink.Get()), u"abcd");
  // The event may still be signalled from the second write; the reader must
  // wait for text or Done rather than take an empty string as the end.
  auto next = std::async(std::launch::async, [&] { return Read(sink.Get()); });
  ASSERT_EQ(sink->WriteCharacters(Bstr(u"ef").Get()), S_OK);
  EXPECT_EQ(next.get(), u"ef");
  ASSERT_EQ(sink->WriteCharacters(Bstr(u"gh").Get()), S_OK);
  // Done does not discard what is pending: the first read still gets "gh", and only the one after
  // it sees the end.
  ASSERT_EQ(sink->Done(1), S_OK);
  EXPECT_EQ(Read(sink.Get()), u"gh") << "text written before Done still comes out";
  EXPECT_EQ(Read(sink.Get()), u"");
}

// The first write settles the kind of reading. The wrong kind answers E_NOTIMPL and takes nothing
// out, so the right kind still finds the text afterwards.
TEST_F(SplitterTest, ASinkIsReadTheWayItWasWritten) {
  auto sentences = Sink(false, false);
  ASSERT_EQ(WriteSentence(sentences.Get(), {}, 1, u"s"), S_OK);
  Read(sentences.Get(), E_NOTIMPL);
  EXPECT_EQ(ReadSentence(sentences.Get()), u"s");

  auto text = Sink(false, false);
  ASSERT_EQ(text->WriteCharacters(Bstr(u"t").Get()), S_OK);
  ReadSentence(text.Get(), E_NOTIMPL);
  EXPECT_EQ(Read(text.Get()), u"t");
  EXPECT_EQ(text->ReadCharacters(nullptr), STG_E_INVALIDPOINTER);
}

// One row of the storage rules: the two flags given to the sink, what is written, and what must
// come out. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct StoredTextCase {
  const char* name;
  bool markup, jes;
  std::u16string first, second;  // the input engine's two sentences
  std::u16string stored_first, stored_second;
};

class StoredTextTest : public SplitterTest, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredTextTest, SentencesAreStoredByTheMarkupAndSpacingRules) {
  const StoredTextCase& c = GetParam();
  // The client's text: the first sentence consumed "Eins.", the second "Zwei".
  auto sink = Sink(c.markup, c.jes, u"Eins.Zwei");
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 5, c.first), S_OK);
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 4, c.second), S_OK);
  EXPECT_EQ(ReadSentence(sink.Get()), c.stored_first);
  EXPECT_EQ(ReadSentence(sink.Get()), c.stored_second);
  // Reading a sentence does not remove it from the store. LookUp counts from 0, so 1 is the second
  // sentence, and it gives the text as stored, not as written.
  EXPECT_EQ(sink->LookUp(1).sentence->text, c.stored_second);
}

// With jes alone the trailing space of each sentence is dropped and one is put before the second,
// so "One " and "Two " become "One" and " Two". Markup takes precedence over that joining: with
// both flags on there is no space, just the leading line break. An empty sentence becomes a line
// break without markup, but with markup it takes the client text it consumed, "Eins." or "Zwei".
INSTANTIATE_TEST_SUITE_P(
    Rules, StoredTextTest,
    ::testing::Values(StoredTextCase{"Plain", false, false, u"One ", u"Two", u"One ", u"Two"},
                      StoredTextCase{"PlainEmptyIsALineBreak", false, false, u"", u"Two", u"\r\n",
                                     u"Two"},
                      StoredTextCase{"JesJoinsWithOneSpaceAndDropsATrailingOne", false, true,
                                     u"One ", u"Two ", u"One", u" Two"},
                      StoredTextCase{"MarkupFramesWithLineBreaks", true, false, u"One", u"Two",
                                     u"\r\nOne\r\n", u"\r\nTwo\r\n"},
                      StoredTextCase{"MarkupEmptyCarriesTheConsumedClientText", true, false, u"",
                                     u"", u"\r\nEins.\r\n", u"\r\nZwei\r\n"},
                      StoredTextCase{"MarkupJesLeavesOutTheSecondLineBreak", true, true, u"One",
                                     u"", u"\r\nOne", u"\r\nZwei"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitterTest, AMarkupSentenceConsumingMoreThanWasReadFailsAndStoresNothing) {
  // The recording is 3 characters long. The writes below consume 3, 2 and 0, so the running total
  // goes to 3 and then 5, and no error arises until a lookup starts beyond 3.
  auto sink = Sink(true, false, u"abc");
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 3, u""), S_OK);
  EXPECT_EQ(WriteSentence(sink.Get(), {}, 2, u""), S_OK) << "at the end: nothing left to carry";
  EXPECT_EQ(sink->LookUp(1).sentence->text, u"\r\n\r\n");
  // A sentence with text of its own does not need the client's text, so it is stored although the
  // total already lies past the end.
  ASSERT_EQ(WriteSentence(sink.Get(), {}, 0, u"x"), S_OK);
  EXPECT_EQ(sink->LookUp(0).count, 3u);
  // consumed now points 5 characters into a 3-character recording.
  EXPECT_EQ(WriteSentence(sink.Get(), {}, 1, u""), E_FAIL);
  // A negative count is refused even though the sentence has text. Neither failed write adds a
  // sentence, so the count below is still 3.
  EXPECT_EQ(WriteSentence(sink.Get(), {}, -1, u"x"), E_INVALIDARG);
  EXPECT_EQ(sink->LookUp(0).count, 3u);
}

TEST_F(SplitterTest, LookUpGivesStoredSentencesWithTheirWords) {
  auto sink = Sink(false, false);
  // The fourth argument of Word is the one GetSourcePOS returns below.
  const engine::WordAlignments words{Word({0, 2}, {0, 3}, 5, 0x11, 0x22)};
  ASSERT_EQ(WriteSentence(sink.Get(), words, 4, u"abc"), S_OK);
  const SplitterSink::Lookup found = sink->LookUp(0);
  EXPECT_TRUE(found.holds_sentences);
  EXPECT_EQ(found.count, 1u);
  ASSERT_TRUE(found.sentence);
  EXPECT_EQ(found.sentence->consumed, 4);
  ASSERT_EQ(found.sentence->words.size(), 1u);
  EXPECT_EQ(found.sentence->words[0].GetSourcePOS(), 0x11);
  // An index past the last stored sentence gives an empty result and not an error.
  EXPECT_FALSE(sink->LookUp(1).sentence);

  auto text = Sink(false, false);
  ASSERT_EQ(text->WriteCharacters(Bstr(u"t").Get()), S_OK);
  // A sink written as plain text has no sentences to look up, and holds_sentences lets a caller
  // tell that from a sink whose sentences have not arrived yet.
  EXPECT_FALSE(text->LookUp(0).holds_sentences);
}

TEST_F(SplitterTest, ProgressNotesReachTheClientButDoneDoesNot) {
  auto client = MakeComObject<RecordingProgress>(2.5f);
  auto sink = Sink(false, false, u"", client.Get());
  FLOAT frequency = 0;
  EXPECT_EQ(sink->get_NotificationFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, 2.5f);
  EXPECT_EQ(sink->NoteBytesProcessed(12), S_OK);
  EXPECT_EQ(sink->Done(1), S_OK);
  EXPECT_EQ(client->notes(), std::vector<INT>{12});
  // Done on the sink means only that the input engine has finished. The output engine still has
  // text to work on, so the client must not be told of an end here.
  EXPECT_EQ(client->done(), 0);

  auto alone = Sink(false, false);
  EXPECT_EQ(alone->get_NotificationFrequency(&frequency), S_OK);
  // Without a client the sink answers -1 and accepts notes without passing them on.
  EXPECT_EQ(frequency, -1.0f);
  EXPECT_EQ(alone->NoteBytesProcessed(3), S_OK);
}

TEST_F(SplitterTest, AbandonEndsWaitingAndLaterReadsWithTheFailure) {
  auto sink = Sink(false, false);
  auto waiting = std::async(std::launch::async, [&] {
    Bstr text;
    return sink->ReadCharacters(text.Receive());
  });
  // May run before or after the other thread starts to wait; the read must return the failure in
  // both cases, or get() below would hang.
  sink->Abandon(RPC_E_DISCONNECTED);
  EXPECT_EQ(waiting.get(), RPC_E_DISCONNECTED);
  // The first failure is kept, so E_ABORT does not replace it. It is reported to sentence reads as
  // well as text reads, since nothing was written to settle the kind.
  sink->Abandon(E_ABORT);
  ReadSentence(sink.Get(), RPC_E_DISCONNECTED);
}

// --- Splitter progress -------------------------------------------------------

TEST_F(SplitterTest, ProgressPassesOneDoneToTheClientAndSignalsEachTime) {
  auto client = MakeComObject<RecordingProgress>();
  auto progress = MakeComObject<SplitterProgress>(client.Get());
  FLOAT frequency = 0;
  EXPECT_EQ(progress->get_NotificationFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, -1.0f);
  EXPECT_EQ(progress->NoteBytesProcessed(5), S_OK);
  EXPECT_FALSE(progress->done_sent());

  const std::array<HANDLE, 1> finished{progress->finished()};
  EXPECT_EQ(progress->Done(0), S_OK);
  EXPECT_TRUE(progress->done_sent());
  // A timeout of 0 turns the wait into a poll, and the result 0 is the index of the signalled
  // handle. The event is therefore already set when Done returns.
  EXPECT_EQ(WaitPumpingMessages(finished, 0), 0u);
  EXPECT_EQ(progress->SendDone(1), S_FALSE) << "the worker's Done after the engine's";
  // The engine gets S_OK although nothing is passed on, whereas SendDone tells its caller with
  // S_FALSE that it came too late.
  EXPECT_EQ(progress->Done(1), S_OK);
  EXPECT_EQ(WaitPumpingMessages(finished, 0), 0u);
  // The single entry comes from Done(0). The two later reports, both with 1, left nothing at the
  // client.
  EXPECT_EQ(client->events(), std::vector<std::u16string>{u"done other"});
}

TEST_F(SplitterTest, TheWorkersDoneFirstKeepsTheEnginesFromTheClient) {
  auto client = MakeComObject<RecordingProgress>();
  auto progress = MakeComObject<SplitterProgress>(client.Get());
  // The reverse order of the test above: SendDone gets through and answers S_OK, and the engine's
  // Done that follows is held back.
  EXPECT_EQ(progress->SendDone(1), S_OK);
  EXPECT_EQ(progress->Done(1), S_OK);
  EXPECT_EQ(client->done(), 1);
  auto alone = MakeComObject<SplitterProgress>(nullptr);
  // A missing client is allowed, and Done then succeeds with nobody to tell.
  EXPECT_EQ(alone->Done(1), S_OK);
}

}  // namespace
}  // namespace pellam::composite
