/*
 * Delivers each translated sentence to the client's sink once the progress step is done. The first
 * delivery settles which sink interface is used, and later ones reuse that pointer. A fancy sink
 * gets the word alignments unpacked into ten variants beside the text and its length, a plain one
 * the text alone.
 */
#include "engine/server/simple_piggy_translate_helper_with_progress_and_normal_sink.h"

#include <array>
#include <limits>

#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"

namespace pellam::engine {
namespace {

// Caps the count, since a larger one could turn negative in the cast.
LONG ClampToLong(std::size_t count) {
  return static_cast<LONG>(std::min<std::size_t>(count, std::numeric_limits<LONG>::max()));
}

}  // namespace

SimplePiggyTranslateHelperWithProgressAndNormalSink::
    SimplePiggyTranslateHelperWithProgressAndNormalSink(IDispatch* source, IDispatch* sink,
                                                        IDispatch* progress, IDispatch* preferences,
                                                        IDispatch* error_interface)
    : SimplePiggyTranslateHelperWithProgress(source, progress, preferences, error_interface),
      sink_(sink) {
  if (!sink) throw HresultException(E_INVALIDARG);
}

void SimplePiggyTranslateHelperWithProgressAndNormalSink::DeliverSentence(
    const WordAlignments& words, std::size_t consumed, std::u16string_view translation) {
  NoteProgress();
  // The fancy interface is asked for first, so a sink that offers both gets word records.
  if (!fancy_sink_ && !plain_sink_ && FAILED(sink_.As(&fancy_sink_)) &&
      FAILED(sink_.As(&plain_sink_))) {
    throw HresultException(E_NOINTERFACE);
  }
  Bstr text(translation);
  if (text.IsNull()) throw std::bad_alloc();
  if (fancy_sink_) {
    std::array<Variant, kWordArrayCount> arrays;
    WordArrayVariants slots{};
    // The slots point into `arrays`, so RangesToVariantArrays fills the very variants passed on
    // below.
    for (std::size_t i = 0; i < kWordArrayCount; ++i) slots[i] = arrays[i].get();
    RangesToVariantArrays(words, slots);
    ThrowIfFailed(fancy_sink_->WriteSentence(
        *arrays[0], *arrays[1], *arrays[2], *arrays[3], *arrays[4], *arrays[5], *arrays[6],
        *arrays[7], *arrays[8], *arrays[9], ClampToLong(consumed), text.Get()));
  } else {
    ThrowIfFailed(plain_sink_->WriteCharacters(text.Get()));
  }
}

}  // namespace pellam::engine
