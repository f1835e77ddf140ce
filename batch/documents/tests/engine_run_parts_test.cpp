// The pieces of the engine run on their own: the sources and sinks handed to
// an engine, the progress object, the message placeholders, the saved style
// values and the markup switches, and the error sink's filter.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/documents/engine_access.h"
#include "batch/documents/engine_callbacks.h"
#include "batch/documents/error_logging_alerter.h"
#include "batch/documents/style_options.h"
#include "batch/documents/vantrel_pref_file.h"
#include "common/testing/fake_preferences.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/sys/event.h"
#include "platform/sys/handle.h"

namespace pellam::batch {
namespace {

using engine::testing::FakePreferences;

// Reads until the first empty piece and includes its 0 in the result. The limit of five calls
// keeps a source that never ends from hanging the test.
std::vector<std::size_t> PieceSizes(RunSource& source) {
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 5; ++i) {
    Bstr piece;
    EXPECT_EQ(source.ReadCharacters(piece.Receive()), S_OK);
    EXPECT_NE(piece.Get(), nullptr);  // an empty string at the end, never null
    sizes.push_back(BstrView(piece.Get()).size());
    if (sizes.back() == 0) break;
  }
  return sizes;
}

TEST(RunSourceTest, HandsOutItsTextInPiecesThenEmptyStrings) {
  const std::u16string text(70000, u'あ');
  auto request = MakeComObject<RunSource>(text, kRequestPieceUnits);
  // 70000 units are one full piece of 64000 and the remaining 6000. Reading again gives only the
  // empty piece, as the source does not start over.
  EXPECT_EQ(PieceSizes(*request), (std::vector<std::size_t>{64000, 6000, 0}));
  EXPECT_EQ(PieceSizes(*request), (std::vector<std::size_t>{0}));
  auto scanner = MakeComObject<RunSource>(text, kScannerPieceUnits);
  // The smaller piece size needs three reads: 2 * 32768 = 65536, which leaves 4464.
  EXPECT_EQ(PieceSizes(*scanner), (std::vector<std::size_t>{32768, 32768, 4464, 0}));

  // The explicit length 3 carries the NUL into the string; without it the literal would end after
  // "a". The piece must keep its full length too.
  auto with_nul = MakeComObject<RunSource>(std::u16string(u"a\0b", 3), kRequestPieceUnits);
  Bstr piece;
  ASSERT_EQ(with_nul->ReadCharacters(piece.Receive()), S_OK);
  EXPECT_EQ(BstrView(piece.Get()), std::u16string_view(u"a\0b", 3));
  EXPECT_EQ(with_nul->ReadCharacters(nullptr), STG_E_INVALIDPOINTER);
}

// The ten arrays of one record covering `source` and `target`.
struct SentenceArrays {
  // Builds one word alignment and lets RangesToVariantArrays fill the member variants in place
  // through pointers. A range is a start and a length, so {2, 4} covers units 2 to 5.
  explicit SentenceArrays(engine::TextRange source, engine::TextRange target) {
    engine::WordAlignments words;
    words.emplace_back(std::vector<engine::TextRange>{source},
                       std::vector<engine::TextRange>{target}, engine::WordAttributes{});
    engine::WordArrayVariants pointers;
    for (std::size_t i = 0; i < pointers.size(); ++i) pointers[i] = arrays[i].get();
    engine::RangesToVariantArrays(words, pointers);
  }
  // The variants stay with this struct, so the same record can be written again, as the test of
  // oversized counts does.
  HRESULT Write(RunSentenceSink& sink, LONG consumed, std::u16string_view text) {
    return sink.WriteSentence(*arrays[0].get(), *arrays[1].get(), *arrays[2].get(),
                              *arrays[3].get(), *arrays[4].get(), *arrays[5].get(),
                              *arrays[6].get(), *arrays[7].get(), *arrays[8].get(),
                              *arrays[9].get(), consumed, Bstr(text).Get());
  }
  std::array<Variant, engine::kWordArrayCount> arrays;
};

TEST(RunSentenceSinkTest, SentencesTakeTheirSourcesInOrderWithLfLineEnds) {
  auto sink = MakeComObject<RunSentenceSink>(u"0123456789\r\nabcd");
  // Uses up the ten digits, so the next sentence starts at the CR. Its source is the six units
  // "\r\nabcd", in which "abcd" starts at 2.
  SentenceArrays first({0, 10}, {0, 2});
  EXPECT_EQ(first.Write(*sink, 10, u"AB"), S_OK);
  // The CR LF becomes LF and the word behind it moves back by one.
  SentenceArrays second({2, 4}, {0, 1});
  EXPECT_EQ(second.Write(*sink, 6, u"C\r\n"), S_OK);
  const std::vector<TranslatedSentence> sentences = sink->TakeSentences();
  ASSERT_EQ(sentences.size(), 2U);
  EXPECT_EQ(sentences[0].source, u"0123456789");
  EXPECT_EQ(sentences[0].translation, u"AB");
  EXPECT_EQ(sentences[1].source, u"\nabcd");
  EXPECT_EQ(sentences[1].translation, u"C\n");
  ASSERT_EQ(sentences[1].words.size(), 1U);
  // With the CR gone "abcd" starts at 1; its length stays 4.
  EXPECT_EQ(sentences[1].words[0].source_ranges()[0], (engine::TextRange{1, 4}));
}

TEST(RunSentenceSinkTest, ArraysOfUnequalLengthAreRefusedAndAddNothing) {
  auto sink = MakeComObject<RunSentenceSink>(u"abc");
  SentenceArrays arrays({0, 3}, {0, 1});
  // Empties one of the ten arrays, so its length no longer agrees with the others. The sink must
  // refuse the whole record and not keep the sentence without its words.
  VariantClear(arrays.arrays[3].get());  // source lengths missing
  EXPECT_EQ(arrays.Write(*sink, 3, u"x"), E_INVALIDARG);
  EXPECT_TRUE(sink->TakeSentences().empty());
}

TEST(RunSentenceSinkTest, ConsumedCountsBeyondTheRequestAreCutAtItsEnd) {
  auto sink = MakeComObject<RunSentenceSink>(u"abc");
  SentenceArrays arrays({0, 1}, {0, 1});
  // Only three units exist, so a count of 100 takes "abc" and leaves nothing. The next sentence is
  // still kept, with an empty source.
  EXPECT_EQ(arrays.Write(*sink, 100, u"x"), S_OK);
  EXPECT_EQ(arrays.Write(*sink, 5, u"y"), S_OK);
  const std::vector<TranslatedSentence> sentences = sink->TakeSentences();
  ASSERT_EQ(sentences.size(), 2U);
  EXPECT_EQ(sentences[0].source, u"abc");
  EXPECT_EQ(sentences[1].source, u"");
}

TEST(RunProgressTest, CountsEachRequestOnceAndSignalsUntilDetached) {
  // An auto-reset event that starts unsignalled. The first successful wait below clears it again,
  // so the later time-out shows that Done after Detach did not signal.
  UniqueHandle done(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  auto progress = MakeComObject<RunProgress>(done.get());
  std::vector<long long> reported;
  progress->set_on_progress([&](long long processed) { reported.push_back(processed); });
  FLOAT seconds = 0;
  EXPECT_EQ(progress->get_NotificationFrequency(&seconds), S_OK);
  EXPECT_FLOAT_EQ(seconds, 0.4F);

  // Within a request the count is a running total, not an increment, so 10 reported twice stays
  // 10. Finishing sets the request to its full 25, and the second request counts on from there: 25
  // + 5 = 30.
  progress->StartRequest();
  EXPECT_EQ(progress->NoteBytesProcessed(10), S_OK);
  EXPECT_EQ(progress->NoteBytesProcessed(10), S_OK);
  progress->FinishRequest(25);
  progress->StartRequest();
  EXPECT_EQ(progress->NoteBytesProcessed(5), S_OK);
  EXPECT_EQ(progress->processed(), 30);
  EXPECT_EQ(reported, (std::vector<long long>{10, 10, 25, 30}));

  EXPECT_EQ(progress->Done(1), S_OK);
  EXPECT_EQ(WaitForSingleObject(done.get(), 0), WAIT_OBJECT_0);
  // Done must still succeed after this, but it may no longer touch the event.
  progress->Detach();
  EXPECT_EQ(progress->Done(1), S_OK);
  EXPECT_EQ(WaitForSingleObject(done.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(FormatCaretMessageTest, FillsEachPlaceholderOnce) {
  struct Case {
    std::u16string_view pattern;
    std::array<std::u16string_view, 4> values;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {u"Cannot Read Office File '^0'.  ", {u"a.doc", u"", u"", u""},
       u"Cannot Read Office File 'a.doc'.  "},
      {u"no placeholders", {u"x", u"y", u"z", u"w"}, u"no placeholders"},
      // A placeholder inside a file name is text.
      {u"^0 / ^1", {u"report^1.txt", u"B", u"", u""}, u"report^1.txt / B"},
      {u"^3^2^1^0^4^", {u"a", u"b", u"c", u"d"}, u"dcba^4^"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCaretMessage(c.pattern, c.values), c.expected);
  }
  // The replacement contains the searched text, so the search must go on behind what it inserted
  // or it would never finish.
  EXPECT_EQ(ReplaceAll(u"aXbXX", u"X", u"XX"), u"aXXbXXXX");
  // An empty search text would match everywhere; the input comes back unchanged.
  EXPECT_EQ(ReplaceAll(u"abc", u"", u"-"), u"abc");
}

// The list is read from number 0 upwards and stops at the first empty or missing entry, so
// "after.zdujct" at number 3 is not reached. A null object gives an empty list and no failure.
TEST(GetDictionaryListAnsiTest, ListsTheStylesDictionariesUpToTheFirstEmptyOne) {
  auto prefs = MakeComObject<FakePreferences>();
  EXPECT_TRUE(GetDictionaryListAnsi(prefs.Get()).empty());
  EXPECT_TRUE(GetDictionaryListAnsi(nullptr).empty());
  prefs->values = {{u"Dictionary_0", u"甲.zdujct"},
                   {u"Dictionary_1", u"file:///d/b.zdujct"},
                   {u"Dictionary_2", u""},
                   {u"Dictionary_3", u"after.zdujct"}};
  EXPECT_EQ(GetDictionaryListAnsi(prefs.Get()),
            (std::vector<std::string>{"甲.zdujct", "file:///d/b.zdujct"}));
  prefs->values.erase(u"Dictionary_2");  // a missing entry ends the list too
  // Now only numbers 0 and 3 remain, and the gap at 1 ends the list after the first dictionary.
  prefs->values.erase(u"Dictionary_1");
  EXPECT_EQ(GetDictionaryListAnsi(prefs.Get()), std::vector<std::string>{"甲.zdujct"});
}

// A job's writes: the first of each name saves the value it replaces, a
// write of the value held is left out, and the values the job changed are
// put back; nothing else is read or written.
TEST(SavedStyleValuesTest, PutsBackWhatTheJobChangedAndTouchesNothingElse) {
  auto prefs = MakeComObject<FakePreferences>();
  prefs->values = {{u"SGML", u"0"},          {u"HTML", u"0"},
                   {u"Politeness", u"丁寧"}, {u"Dictionary_0", u"甲.zdujct"},
                   {u"Dictionary_1", u""},   {u"Other", u"o"}};
  {
    // The inner scope makes the destructor run before the checks. Restore has already been called
    // by then, so a second round of writes would show in the counts.
    SavedStyleValues saved(ComPtr<IDispatch>(prefs.Get()));
    ApplyMarkupOptions(saved, DocumentKind::kHtml, DocumentKind::kHtml);
    EXPECT_EQ(prefs->values[u"HTML"], u"1");
    EXPECT_EQ(prefs->puts, 1);  // "SGML" already held "0"
    // A deferred list's dictionaries, the last one beyond the style's list.
    saved.Set(u"Dictionary_0", u"乙.zdujct");
    saved.Set(u"Dictionary_1", u"丙.zdujct");
    saved.Set(u"Dictionary_2", u"丁.zdujct");
    saved.Set(u"Dictionary_0", u"乙.zdujct");  // again: no call at all
    // Someone else's change is not the job's to undo.
    prefs->values[u"Politeness"] = u"changed";
    saved.Restore();
  }
  EXPECT_EQ(prefs->values, (std::map<std::u16string, std::u16string>{
                               {u"SGML", u"0"},
                               {u"HTML", u"0"},
                               {u"Politeness", u"changed"},
                               {u"Dictionary_0", u"甲.zdujct"},
                               {u"Dictionary_1", u""},           // the list ends there again
                               {u"Dictionary_2", u"丁.zdujct"},  // never held, not put back
                               {u"Other", u"o"}}));
  // The four are HTML and Dictionary_0 to Dictionary_2, and the three put back are those without
  // Dictionary_2. The repeated write of Dictionary_0 and the "SGML" that already held "0" add
  // nothing.
  EXPECT_EQ(prefs->puts, 4 + 3);  // the job's changes, then three put back
  // One read per name, although Dictionary_0 was set twice. Politeness and Other are missing from
  // the map because the job never wrote them.
  EXPECT_EQ(prefs->reads, (std::map<std::u16string, int>{{u"SGML", 1},
                                                         {u"HTML", 1},
                                                         {u"Dictionary_0", 1},
                                                         {u"Dictionary_1", 1},
                                                         {u"Dictionary_2", 1}}));
}

TEST(SavedStyleValuesTest, AScopeLeftByAFailureRestoresToo) {
  auto prefs = MakeComObject<FakePreferences>();
  prefs->values = {{u"HTML", u"0"}};
  try {
    SavedStyleValues saved(ComPtr<IDispatch>(prefs.Get()));
    ApplyMarkupOptions(saved, DocumentKind::kHtml, DocumentKind::kHtml);
    EXPECT_EQ(prefs->values[u"HTML"], u"1");
    // Unwinding destroys the saved values before the handler is entered, so the old value is back
    // when the test checks it.
    throw std::runtime_error("the run failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(prefs->values[u"HTML"], u"0");
}

// A failing write still has its old value put back, and Restore tries every
// write before it raises the first failure.
TEST(SavedStyleValuesTest, FailingWritesAreAllTriedAndPutBack) {
  auto prefs = MakeComObject<FakePreferences>();
  prefs->values = {{u"SGML", u"1"}, {u"HTML", u"1"}, {u"TranslationSpeed", u"50"}};
  SavedStyleValues saved(ComPtr<IDispatch>(prefs.Get()));
  // Changes both switches from "1" to "0" while writes still work, so two entries are pending
  // before the failure begins.
  ApplyMarkupOptions(saved, DocumentKind::kText, DocumentKind::kText);
  prefs->fail_writes = E_ACCESSDENIED;
  try {
    // The old value "50" is read before the write is tried, so the entry exists although the write
    // fails. What the object now holds counts as unknown.
    saved.Set(u"TranslationSpeed", u"100");
    ADD_FAILURE() << "the write failed";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
  // Taken after the failed Set, so that the differences below count the attempts of Restore alone.
  const int puts = prefs->puts;
  try {
    saved.Restore();
    ADD_FAILURE() << "the restore failed";
  } catch (const HresultException& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
  }
  // SGML, HTML and TranslationSpeed: the first failure does not end the loop. The fake counts
  // failed attempts as well.
  EXPECT_EQ(prefs->puts - puts, 3);  // every saved value tried
  prefs->fail_writes = S_OK;
  // None of the three entries got back to its saved value, so all are written again, which makes 3
  // + 3 = 6.
  saved.Restore();  // tried again: all put back
  EXPECT_EQ(prefs->values, (std::map<std::u16string, std::u16string>{
                               {u"SGML", u"1"}, {u"HTML", u"1"}, {u"TranslationSpeed", u"50"}}));
  EXPECT_EQ(prefs->puts - puts, 6);
}

// HTML is switched on only when the source is HTML and the output is HTML or a workspace; the
// other pairs that write at all give "0". An unsupported or TMX source must leave both names
// unwritten, which the null in the table stands for.
TEST(ApplyMarkupOptionsTest, TheSwitchesFollowTheJobsKinds) {
  struct Case {
    DocumentKind source, output;
    const char16_t* html;  // null: nothing written
  };
  const Case cases[] = {
      {DocumentKind::kHtml, DocumentKind::kHtml, u"1"},
      {DocumentKind::kHtml, DocumentKind::kPeldocWorkspace, u"1"},
      {DocumentKind::kHtml, DocumentKind::kText, u"0"},
      {DocumentKind::kHtml, DocumentKind::kTmx, u"0"},
      {DocumentKind::kText, DocumentKind::kText, u"0"},
      {DocumentKind::kMemoryText, DocumentKind::kText, u"0"},
      {DocumentKind::kUnsupported, DocumentKind::kText, nullptr},
      {DocumentKind::kTmx, DocumentKind::kText, nullptr},
  };
  for (const Case& c : cases) {
    // Joins both kinds into one number for the failure message: source 3 with output 1 shows as
    // 301.
    SCOPED_TRACE(static_cast<int>(c.source) * 100 + static_cast<int>(c.output));
    auto prefs = MakeComObject<FakePreferences>();
    SavedStyleValues saved(ComPtr<IDispatch>(prefs.Get()));
    ApplyMarkupOptions(saved, c.source, c.output);
    if (c.html == nullptr) {
      EXPECT_TRUE(prefs->values.empty());
    } else {
      EXPECT_EQ(prefs->values[u"SGML"], u"0");
      EXPECT_EQ(prefs->values[u"HTML"], c.html);
    }
  }
}

// Without stored preferences, information and anything below it is dropped, and a warning is
// logged unless its code is 7. From severity 3 on the code no longer matters, so {3, 7} is logged.
TEST(ErrorLoggingAlerterTest, LogsWhatThePreferencesLetThrough) {
  struct Case {
    long severity, code;
    bool logged;
  };
  const Case defaults[] = {{1, 5, false}, {0, 5, false}, {2, 5, true}, {2, 7, false},
                           {3, 7, true},  {4, 5, true}};
  for (const Case& c : defaults) {
    EXPECT_EQ(ErrorLoggingAlerter::ShouldLog(c.severity, c.code), c.logged)
        << c.severity << " " << c.code;
  }
  VantrelPrefFile prefs;
  // Turns both defaults round, so the result can only come from the stored values. ShouldLog
  // follows them without an alerter being created.
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kShowInformationMessagesToo, 1), ERROR_SUCCESS);
  ASSERT_EQ(prefs.SetDWORD(vantrel_pref::kShowWarningsToo, 0), ERROR_SUCCESS);
  EXPECT_TRUE(ErrorLoggingAlerter::ShouldLog(1, 5));
  EXPECT_FALSE(ErrorLoggingAlerter::ShouldLog(2, 5));
  // Removed and not set to a value, so the alerter below and later tests work with the defaults
  // again.
  ASSERT_EQ(prefs.DeleteValue(vantrel_pref::kShowInformationMessagesToo), ERROR_SUCCESS);
  ASSERT_EQ(prefs.DeleteValue(vantrel_pref::kShowWarningsToo), ERROR_SUCCESS);

  ErrorLog log;
  auto alerter = MakeComObject<ErrorLoggingAlerter>(&log);
  Variant none;
  // An error passes the filter and adds a line. The information message after it is dropped but
  // also returns S_OK, so the caller is not told which messages were kept.
  EXPECT_EQ(alerter->LogError(3, 1, *none.get(), *none.get(), *none.get(), *none.get(),
                              Bstr(u"summary").Get()),
            S_OK);
  EXPECT_EQ(alerter->LogError(1, 1, *none.get(), *none.get(), *none.get(), *none.get(), nullptr),
            S_OK);
  EXPECT_EQ(log.lines().size(), 1U);
  // Cuts the tie to the log, which the alerter only points to. A caller that still holds the
  // alerter can go on logging: the call succeeds and the log stays at one line.
  alerter->Detach();
  EXPECT_EQ(alerter->LogError(3, 1, *none.get(), *none.get(), *none.get(), *none.get(), nullptr),
            S_OK);
  EXPECT_EQ(log.lines().size(), 1U);
}

}  // namespace
}  // namespace pellam::batch
