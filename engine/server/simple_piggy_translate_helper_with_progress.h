// SimplePiggyTranslateHelperWithProgress: the sentence loop with the client's
// progress notes. After each sentence it calls NoteBytesProcessed with the
// characters the sentence rule has taken, at most once per notification
// interval: the client's NotificationFrequency in seconds (0 or more), else
// 16,777,215 ms. The first note comes one interval after construction.
// Without a progress object (the markup chain's per-sentence use) nothing
// is noted. Failures of the progress calls are ignored.
// One thread at a time, like its base.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/server/simple_piggy_translate_helper.h"
#include "interfaces/translation_engine.h"

namespace pellam::engine {

class SimplePiggyTranslateHelperWithProgress : public SimplePiggyTranslateHelper {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultInterval{0xFFFFFF};

  SimplePiggyTranslateHelperWithProgress(IDispatch* source, IDispatch* progress,
                                         IDispatch* preferences, IDispatch* error_interface);

  // The interval that `seconds` (a client's NotificationFrequency) asks
  // for: negative or not a number gives the default, anything else its
  // whole milliseconds.
  static std::chrono::milliseconds IntervalFor(float seconds);

 protected:
  void DeliverSentence(const WordAlignments& words, std::size_t consumed,
                       std::u16string_view translation) override;
  // The progress step alone.
  void NoteProgress();

 private:
  ComPtr<ISimpleTranslationProgress> progress_;
  std::chrono::milliseconds interval_ = kDefaultInterval;
  Clock::time_point last_note_;
};

}  // namespace pellam::engine
