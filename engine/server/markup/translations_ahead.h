// TranslationsAhead: the sentences of a document translated on another
// thread, ahead of the chain that needs them. The chain posts each
// sentence's text as soon as it has gathered it and takes the translation
// when it emits the sentence, so that the engine works while the chain
// reads and writes markup. The thread translates in the order posted, so
// the engine sees the sentences in document order.
//
// The thread may be told to leave the sentences posted last (a trail)
// until as many more are posted after them or the chain takes one of them:
// where the example search is asked of each sentence as it is posted, it
// searches them in batches, and a sentence translated before its batch is
// full sends the batch half empty, a round trip to the search server for a
// few sentences. Of the others, the thread sleeps while fewer than kBatch
// wait, as long as it has kLead sentences translated ahead of the chain:
// each wake-up costs more than a short sentence's translation.
// Threading: Post, Take and Discard from one thread (the chain's); the
// translator runs on a thread of a pool the process keeps for this, and must
// be safe to call beside whatever the chain's thread calls meanwhile. The
// thread allocates from the allocator arena of the thread that made this.
// Without a thread to be had, nothing is posted, Take answers false and
// Discard lets go at once.
// Not guaranteed: the translation of a sentence posted and never taken; it
// may be made and dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/word_alignment.h"

namespace pellam::engine {

class TranslationsAhead {
 public:
  using Translator = std::function<void(std::u16string_view text, std::u16string& translation,
                                        WordAlignments& words)>;
  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kLead = 16;

  // The thread leaves the `trail` sentences posted last.
  explicit TranslationsAhead(Translator translator, std::size_t trail = 0);
  // Gives up the sentences not started and waits for the one being
  // translated; the thread goes back to its pool.
  ~TranslationsAhead();
  TranslationsAhead(const TranslationsAhead&) = delete;
  TranslationsAhead& operator=(const TranslationsAhead&) = delete;

  void Post(std::u16string text);
  // The translation of `text`, waited for, when it was posted: the sentences
  // posted before it are given up. False when it was not posted. What the
  // translator raised for it is raised here.
  [[nodiscard]] bool Take(std::u16string_view text, std::u16string& translation,
                          WordAlignments& words);
  // Lets go of word records on the thread, which made them: freeing memory
  // where it was taken costs less, and the thread has time to spare.
  void Discard(WordAlignments words);

 private:
  struct Sentence {
    std::u16string text;
    bool done = false;
    std::u16string translation;
    WordAlignments words;
    std::exception_ptr failure;
  };

  void Serve();
  // The sentences the thread may start without being hurried: those waiting
  // beyond the trail. Called with mu_ held.
  std::size_t Ready() const {
    const std::size_t waiting = posted_.size() - started_;
    return waiting > trail_ ? waiting - trail_ : 0;
  }
  // Whether the chain waits for a sentence not yet translated. Called with
  // mu_ held.
  bool Hurried() const { return hurry_ && !posted_.empty() && !posted_.front()->done; }

  const Translator translator_;
  const std::size_t trail_;
  std::mutex mu_;
  std::condition_variable work_;   // to the thread: sentences wait, or stop
  std::condition_variable done_;   // to the chain: a sentence was translated
  std::condition_variable ended_;  // to the destructor: Serve returned
  // Posted and not taken, in order; the thread holds its own reference to
  // the one it translates.
  std::deque<std::shared_ptr<Sentence>> posted_;  // guarded by mu_
  std::size_t started_ = 0;  // posted_'s leading sentences the thread took; guarded by mu_
  std::vector<WordAlignments> discarded_;  // to be let go of; guarded by mu_
  bool hurry_ = false;                     // the chain waits; guarded by mu_
  bool stopping_ = false;                  // guarded by mu_
  bool serving_ = false;  // Serve was handed to a thread and goes on; guarded by mu_
};

}  // namespace pellam::engine
