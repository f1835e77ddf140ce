// A client's sink and progress objects for the translation tests: they record
// what the worker hands them, and the progress object lets a test wait for
// Done and run something inside it; a start context that cannot be read. Thread-safe: the worker
// writes, the test reads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/chain/words/word_alignment_arrays.h"
#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine::testing {

// One call a sink received, with the text copied out of the caller's BSTR so that it can still be
// read after the call returns. `words` is empty for plain text.
struct WrittenSentence {
  std::u16string text;
  LONG consumed = -1;  // -1 for WriteCharacters
  WordAlignments words;
};

// Calls are kept in the order they arrive. Readers get copies, so a test can walk a result while
// the worker goes on adding.
class SinkRecord {
 public:
  void Add(WrittenSentence sentence) {
    std::lock_guard lock(mu_);
    written_.push_back(std::move(sentence));
  }
  std::vector<WrittenSentence> written() const {
    std::lock_guard lock(mu_);
    return written_;
  }
  std::u16string text() const {
    std::u16string all;
    // Takes no lock here: written() locks for itself, and holding `mu_` around it would lock a
    // non-recursive mutex twice.
    for (const WrittenSentence& s : written()) all += s.text;
    return all;
  }

 private:
  mutable std::mutex mu_;
  std::vector<WrittenSentence> written_;
};

class PlainRecordingSink final
    : public ComObject<PlainRecordingSink, DispatchImpl<ITranslationSink>>,
      public SinkRecord {
 public:
  HRESULT WriteCharacters(BSTR data) override {
    Add({std::u16string(BstrView(data)), -1, {}});
    return S_OK;
  }
};

// Offers both sink interfaces.
class FancyRecordingSink final
    : public ComObject<FancyRecordingSink, DispatchImpl<IFancyTranslationSink>,
                       DispatchImpl<ITranslationSink>>,
      public SinkRecord {
 public:
  HRESULT WriteCharacters(BSTR data) override {
    // The prefix keeps text that came through the plain interface apart from sentences: "A" is
    // recorded as "<plain>A", with consumed -1.
    Add({u"<plain>" + std::u16string(BstrView(data)), -1, {}});
    return S_OK;
  }
  HRESULT WriteSentence(VARIANT a0, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5,
                        VARIANT a6, VARIANT a7, VARIANT a8, VARIANT a9, LONG consumed,
                        BSTR text) override {
    // These point at the by-value parameters, which end with the call, so the ranges are worked
    // out before returning.
    WordArrayVariants arrays{&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    Add({std::u16string(BstrView(text)), consumed, VariantArraysToRanges(arrays)});
    return S_OK;
  }
};

class RecordingProgress final
    : public ComObject<RecordingProgress, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  explicit RecordingProgress(float frequency = -1.0f) : frequency_(frequency) {}

  HRESULT get_NotificationFrequency(FLOAT* seconds) override {
    *seconds = frequency_;
    return S_OK;
  }
  // Both lists grow under one lock, so the nth "note" in `events_` belongs to the nth entry of
  // `notes_`.
  HRESULT NoteBytesProcessed(INT characters) override {
    std::lock_guard lock(mu_);
    events_.push_back(u"note");
    notes_.push_back(characters);
    return S_OK;
  }
  // Works in three steps: record the event, run the hook, then count the call. As `done_` rises
  // last, a successful WaitDone means that the hook of a first Done has finished.
  HRESULT Done(LONG terminated_normally) override {
    std::function<void()> inside;
    {
      std::lock_guard lock(mu_);
      // Only the exact value 1 gives "done 1"; 0 and VARIANT_TRUE, which is -1, both give "done
      // other".
      events_.push_back(terminated_normally == 1 ? u"done 1" : u"done other");
      inside = std::move(on_done);
    }
    // Called with `mu_` released, so the hook may itself use events(), notes() or done(). Calling
    // WaitDone from the first Done's hook would just run into its limit.
    if (inside) inside();
    {
      std::lock_guard lock(mu_);
      ++done_;
    }
    cv_.notify_all();
    return S_OK;
  }

  // Runs inside Done, on the caller's thread.
  std::function<void()> on_done;

  // False when the limit passes first. The count is never reset, so once a Done is through, later
  // waits return at once.
  bool WaitDone(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [this] { return done_ > 0; });
  }
  int done() const {
    std::lock_guard lock(mu_);
    return done_;
  }
  std::vector<INT> notes() const {
    std::lock_guard lock(mu_);
    return notes_;
  }
  std::vector<std::u16string> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  const float frequency_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int done_ = 0;
  std::vector<INT> notes_;
  std::vector<std::u16string> events_;
};

// A start context that counts strings it cannot give: every GetString fails
// with `failure`.
class UnreadableContext final
    : public ComObject<UnreadableContext, DispatchImpl<IStringArrayTranslationContext>> {
 public:
  explicit UnreadableContext(HRESULT failure) : failure_(failure) {}
  // A count above zero gives the caller strings to ask for, so that the failure comes from
  // GetString and not from here.
  HRESULT GetStringCount(UINT* count) override {
    *count = 2;
    return S_OK;
  }
  HRESULT GetString(UINT, BSTR*) override { return failure_; }

 private:
  const HRESULT failure_;
};

}  // namespace pellam::engine::testing
