/*
 * Tests a queue that translates sentences ahead of need on a thread of its own. The caller hands
 * over texts with Post in reading order, then collects them with Take, which looks a sentence up
 * by its text and returns false when that text is not waiting. Recorder is the translator in all
 * tests but the last, and is declared before the queue because the queue's callback points into
 * it. The translating thread writes its vectors, so a test reads them once the queue has ended,
 * under the mutex, or after a Take that leaves nothing more to translate.
 */
#include "engine/server/markup/translations_ahead.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pellam::engine {
namespace {

// Replaces code units in place, so the length never changes; the check of the target range's
// length in the first test relies on this.
std::u16string Upper(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& u : upper) {
    if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - u'a' + u'A');
  }
  return upper;
}

// A translator that upper-cases ASCII, gives each translation one word
// record, and notes what it was given on which thread.
struct Recorder {
  std::mutex mu;
  std::vector<std::u16string> given;
  std::vector<std::thread::id> threads;

  TranslationsAhead::Translator Translator() {
    return [this](std::u16string_view text, std::u16string& translation, WordAlignments& words) {
      {
        std::lock_guard lock(mu);
        given.emplace_back(text);
        threads.push_back(std::this_thread::get_id());
      }
      // Thrown after the text was noted and with the mutex released, so a failing sentence still
      // counts as given.
      if (text == u"fails") throw std::runtime_error("engine failed");
      translation = Upper(text);
      words.emplace_back(std::vector<TextRange>{{0, static_cast<int32_t>(text.size())}},
                         std::vector<TextRange>{{0, static_cast<int32_t>(text.size())}}, nullptr);
    };
  }
};

// Differs for each i from 0 up, which matters because Take matches by text: the letter comes from
// i % 26 and the count of trailing z's from i / 26. So 1 gives "sentence b" and 27 gives "sentence
// bz".
std::u16string Text(int i) {
  return u"sentence " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
         std::u16string(static_cast<std::size_t>(i / 26), u'z');
}

TEST(TranslationsAheadTest, PostedSentencesAreTranslatedOnceInOrderOnAnotherThread) {
  // Fewer than a batch, a batch, and many batches: each is translated also
  // when the thread would rather wait for more.
  for (const int count : {1, static_cast<int>(TranslationsAhead::kBatch), 100}) {
    SCOPED_TRACE(count);
    Recorder recorder;
    {
      TranslationsAhead ahead(recorder.Translator());
      for (int i = 0; i < count; ++i) ahead.Post(Text(i));
      for (int i = 0; i < count; ++i) {
        std::u16string translation;
        WordAlignments words;
        ASSERT_TRUE(ahead.Take(Text(i), translation, words));
        EXPECT_EQ(translation, Upper(Text(i)));
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].target_ranges()[0].length, static_cast<int32_t>(Text(i).size()));
      }
    }
    // The queue ended with the inner scope, so its thread no longer appends and no lock is needed
    // here.
    ASSERT_EQ(recorder.given.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(recorder.given[static_cast<std::size_t>(i)], Text(i));
      EXPECT_NE(recorder.threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
    }
  }
}

TEST(TranslationsAheadTest, PostingAndTakingInterleaveAsAChainDoes) {
  Recorder recorder;
  TranslationsAhead ahead(recorder.Translator());
  constexpr int kAhead = 32;
  constexpr int kCount = 300;
  int posted = 0;
  // Keeps a moving window: the first round posts sentences 0 to 32, later rounds post one for each
  // one taken, and from taken = 268 on there is nothing left to post.
  for (int taken = 0; taken < kCount; ++taken) {
    while (posted < kCount && posted <= taken + kAhead) ahead.Post(Text(posted++));
    std::u16string translation;
    WordAlignments words;
    ASSERT_TRUE(ahead.Take(Text(taken), translation, words));
    EXPECT_EQ(translation.substr(0, 8), u"SENTENCE");
  }
}

// The sentences posted last wait for more after them, or for the chain to
// take them: ended before either, none of them is translated.
TEST(TranslationsAheadTest, TheSentencesPostedLastWaitUntilMoreArePostedOrOneIsTaken) {
  constexpr std::size_t kTrail = 16;
  Recorder recorder;
  {
    TranslationsAhead ahead(recorder.Translator(), kTrail);
    // Exactly as many as may trail, so no sentence has enough posted after it to be started
    // without a Take.
    for (std::size_t i = 0; i < kTrail; ++i) ahead.Post(Text(static_cast<int>(i)));
  }
  EXPECT_TRUE(recorder.given.empty());

  // Taken, a trailing sentence is translated at once; the others still wait.
  TranslationsAhead ahead(recorder.Translator(), kTrail);
  for (std::size_t i = 0; i < kTrail; ++i) ahead.Post(Text(static_cast<int>(i)));
  std::u16string translation;
  WordAlignments words;
  ASSERT_TRUE(ahead.Take(Text(0), translation, words));
  EXPECT_EQ(translation, Upper(Text(0)));
  // The queue is still alive here, so the lock is needed. Declared after the queue, it is released
  // before the queue's destructor runs.
  std::lock_guard lock(recorder.mu);
  EXPECT_EQ(recorder.given, std::vector<std::u16string>{Text(0)});
}

TEST(TranslationsAheadTest, ATextNotPostedIsLeftToTheCallerAndOnesSkippedAreGivenUp) {
  Recorder recorder;
  TranslationsAhead ahead(recorder.Translator());
  for (const std::u16string text : {u"a", u"b", u"c", u"d"}) ahead.Post(text);
  std::u16string translation;
  WordAlignments words;
  // A miss must also leave the queue as it was: c is still there to be taken below.
  EXPECT_FALSE(ahead.Take(u"never posted", translation, words));
  EXPECT_TRUE(translation.empty());

  ASSERT_TRUE(ahead.Take(u"c", translation, words));
  EXPECT_EQ(translation, u"C");
  EXPECT_FALSE(ahead.Take(u"a", translation, words)) << "given up when c was taken";
  EXPECT_FALSE(ahead.Take(u"b", translation, words));
  ASSERT_TRUE(ahead.Take(u"d", translation, words));
  EXPECT_EQ(translation, u"D");
}

TEST(TranslationsAheadTest, ARepeatedTextIsAnsweredByItsEarliestPosting) {
  Recorder recorder;
  TranslationsAhead ahead(recorder.Translator());
  for (const std::u16string text : {u"same", u"other", u"same"}) ahead.Post(text);
  std::u16string translation;
  WordAlignments words;
  // Has to match the first posting. Matching the last would skip "other", and the next Take would
  // return false.
  ASSERT_TRUE(ahead.Take(u"same", translation, words));
  ASSERT_TRUE(ahead.Take(u"other", translation, words)) << "not given up by the first take";
  ASSERT_TRUE(ahead.Take(u"same", translation, words));
  EXPECT_EQ(translation, u"SAME");
}

TEST(TranslationsAheadTest, WhatTheTranslatorRaisesIsRaisedWhereTheSentenceIsTaken) {
  Recorder recorder;
  TranslationsAhead ahead(recorder.Translator());
  for (const std::u16string text : {u"fails", u"works"}) ahead.Post(text);
  std::u16string translation;
  WordAlignments words;
  // The exception crosses from the translating thread to the caller of Take, and the thread must
  // survive it to serve "works".
  EXPECT_THROW((void)ahead.Take(u"fails", translation, words), std::runtime_error);
  ASSERT_TRUE(ahead.Take(u"works", translation, words));
  EXPECT_EQ(translation, u"WORKS");
}

TEST(TranslationsAheadTest, DiscardedWordRecordsAreLetGoOfOnTheTranslatingThread) {
  Recorder recorder;
  TranslationsAhead ahead(recorder.Translator());
  std::promise<std::thread::id> freed;
  WordAlignments words;
  // The custom deleter reports which thread frees the block, the one thing this test needs to
  // know.
  words.emplace_back(std::vector<TextRange>{{0, 1}}, std::vector<TextRange>{{0, 1}},
                     WordAlignment::AttributeBlock(new WordAttributes, [&](WordAttributes* block) {
                       freed.set_value(std::this_thread::get_id());
                       delete block;
                     }));
  ahead.Discard(std::move(words));
  ahead.Post(u"wakes the thread");
  std::u16string translation;
  WordAlignments taken;
  ASSERT_TRUE(ahead.Take(u"wakes the thread", translation, taken));
  // Blocks until the deleter has run, so the test does not depend on whether the discarded records
  // are freed before or after the translation.
  const std::thread::id freeing = freed.get_future().get();
  EXPECT_EQ(freeing, recorder.threads.at(0));
  EXPECT_NE(freeing, std::this_thread::get_id());
}

TEST(TranslationsAheadTest, EndingWhileASentenceIsTranslatedWaitsForItAndEnds) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mu;
  int calls = 0;
  auto ahead = std::make_unique<TranslationsAhead>(
      [&](std::u16string_view, std::u16string& translation, WordAlignments&) {
        bool first = false;
        {
          std::lock_guard lock(mu);
          first = ++calls == 1;
        }
        // Only the first call blocks, and it does so outside the mutex; later calls return at
        // once.
        if (first) {
          entered.set_value();
          released.wait();
        }
        translation = u"x";
      });
  for (int i = 0; i < 40; ++i) ahead->Post(Text(i));
  // Nothing is taken in this test, so the 40 posts alone must set the thread to work, or this wait
  // would not return.
  entered.get_future().wait();  // the thread is in the first translation
  // Destroyed on a second thread because the destructor may wait for the blocked translation,
  // which this thread has yet to release.
  std::thread ending([&] { ahead.reset(); });
  release.set_value();
  ending.join();
  std::lock_guard lock(mu);
  // How many sentences follow the first before the end is left open, so just the bounds are
  // checked.
  const int after = calls;
  EXPECT_GE(after, 1);
  EXPECT_LE(after, 40);
}

}  // namespace
}  // namespace pellam::engine
