/*
 * Adds throttled progress notes to the base class's sentence loop: the constructor takes the
 * client's interval, and each delivered sentence leads to NoteProgress, which stays silent until
 * that interval has passed since the last note.
 */
#include "engine/server/simple_piggy_translate_helper_with_progress.h"

#include <algorithm>
#include <climits>

namespace pellam::engine {

SimplePiggyTranslateHelperWithProgress::SimplePiggyTranslateHelperWithProgress(
    IDispatch* source, IDispatch* progress, IDispatch* preferences, IDispatch* error_interface)
    : SimplePiggyTranslateHelper(source, preferences, error_interface), last_note_(Clock::now()) {
  if (progress && SUCCEEDED(ComPtr(progress).As(&progress_))) {
    // Stays negative if the call fails without writing it, and IntervalFor then gives the default.
    float seconds = -1.0f;
    (void)progress_->get_NotificationFrequency(&seconds);
    interval_ = IntervalFor(seconds);
  }
}

std::chrono::milliseconds SimplePiggyTranslateHelperWithProgress::IntervalFor(float seconds) {
  // The negated comparison also catches NaN, for which `seconds < 0.0f` would be false.
  if (!(seconds >= 0.0f)) return kDefaultInterval;
  // Kept far from the clock's range so that adding it cannot overflow.
  constexpr double kLongest = 1e15;
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(std::min(static_cast<double>(seconds) * 1000.0, kLongest)));
}

void SimplePiggyTranslateHelperWithProgress::DeliverSentence(const WordAlignments&, std::size_t,
                                                             std::u16string_view) {
  NoteProgress();
}

void SimplePiggyTranslateHelperWithProgress::NoteProgress() {
  if (!progress_) return;
  if (Clock::now() - last_note_ < interval_) return;
  const std::size_t consumed = std::min<std::size_t>(GetCharactersConsumed(), INT_MAX);
  (void)progress_->NoteBytesProcessed(static_cast<INT>(consumed));
  // Read again after the call, so the time the client spends in it does not count toward the next
  // interval.
  last_note_ = Clock::now();
}

}  // namespace pellam::engine
