/*
 * Keeps a queue, posted_, between two threads: the chain's thread appends texts and takes results,
 * while Serve, on a pool thread, translates them in order. started_ divides the queue into
 * sentences already picked up and sentences still waiting. mu_ guards this shared state and is
 * released while the translator runs. Destruction stops the loop and waits for it to end.
 */
#include "engine/server/markup/translations_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/server/translation_workers.h"

namespace pellam::engine {
TranslationsAhead::TranslationsAhead(Translator translator, std::size_t trail)
    : translator_(std::move(translator)), trail_(trail) {
  // Set before the hand-over, since Serve may run at once and is the one to clear it.
  serving_ = true;
  try {
    TranslationHelpers().Post([this] { Serve(); });
  } catch (const std::system_error&) {
    serving_ = false;  // no thread: the chain translates each sentence itself
  }
}

TranslationsAhead::~TranslationsAhead() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  work_.notify_one();
  ended_.wait(lock, [this] { return !serving_; });
}

void TranslationsAhead::Post(std::u16string text) {
  std::lock_guard lock(mu_);
  if (!serving_) return;
  auto sentence = std::make_shared<Sentence>();
  sentence->text = std::move(text);
  posted_.push_back(std::move(sentence));
  if (Ready() == kBatch || (Ready() > 0 && started_ < kLead)) work_.notify_one();
}

void TranslationsAhead::Discard(WordAlignments words) {
  std::lock_guard lock(mu_);
  if (serving_ && !stopping_) discarded_.push_back(std::move(words));
}

bool TranslationsAhead::Take(std::u16string_view text, std::u16string& translation,
                             WordAlignments& words) {
  std::unique_lock lock(mu_);
  const auto found = std::find_if(posted_.begin(), posted_.end(),
                                  [&](const auto& sentence) { return sentence->text == text; });
  if (found == posted_.end()) return false;
  const auto given_up = static_cast<std::size_t>(found - posted_.begin());
  posted_.erase(posted_.begin(), found);
  // started_ must not exceed the queue's length, or the subtraction in Ready() would wrap round.
  // With 3 started, giving up 2 leaves 1, and giving up 5 leaves 0.
  started_ -= std::min(started_, given_up);
  const std::shared_ptr<Sentence> sentence = posted_.front();
  if (!sentence->done) {
    hurry_ = true;
    work_.notify_one();
    done_.wait(lock, [&] { return sentence->done; });
    hurry_ = false;
  }
  posted_.pop_front();
  // The sentence is done, so it was counted in started_ and this cannot go below zero.
  --started_;
  if (started_ < kLead && Ready() > 0) work_.notify_one();
  lock.unlock();
  // Raised only after the sentence has left the queue and the lock is open, so a failed sentence
  // does not hold up later ones.
  if (sentence->failure) std::rethrow_exception(sentence->failure);
  translation = std::move(sentence->translation);
  words = std::move(sentence->words);
  return true;
}

void TranslationsAhead::Serve() {
  std::unique_lock lock(mu_);
  for (;;) {
    if (!discarded_.empty()) {
      std::vector<WordAlignments> discarded;
      discarded.swap(discarded_);
      // The records are freed with the lock open, so that the chain's thread can post and take
      // meanwhile.
      lock.unlock();
      discarded.clear();
      lock.lock();
      continue;
    }
    work_.wait(lock, [this] {
      return stopping_ || Ready() >= kBatch || (Ready() > 0 && started_ < kLead) || Hurried();
    });
    if (stopping_) {
      serving_ = false;
      // Notified with mu_ still held: the destructor cannot go on to destroy the members until
      // this return releases the lock.
      ended_.notify_one();
      return;
    }
    // Hurried, up to the sentence the chain waits for.
    while (started_ < posted_.size() && !stopping_ && (Ready() > 0 || Hurried())) {
      const std::shared_ptr<Sentence> sentence = posted_[started_++];
      lock.unlock();
      std::u16string translation;
      WordAlignments words;
      std::exception_ptr failure;
      try {
        translator_(sentence->text, translation, words);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      sentence->translation = std::move(translation);
      sentence->words = std::move(words);
      sentence->failure = failure;
      sentence->done = true;
      if (hurry_) done_.notify_one();
    }
  }
}

}  // namespace pellam::engine
