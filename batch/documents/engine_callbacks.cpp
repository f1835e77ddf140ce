/*
 * Implements the COM objects through which an engine reads a request's text and returns text,
 * sentences and progress. Bodies that may throw run inside GuardComCall, which keeps exceptions
 * from crossing the COM boundary.
 */
#include "batch/documents/engine_callbacks.h"

#include <algorithm>

#include "batch/documents/newline_conversion.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/sys/event.h"

namespace pellam::batch {

HRESULT RunSource::ReadCharacters(BSTR* data) {
  if (data == nullptr) return STG_E_INVALIDPOINTER;
  *data = nullptr;
  return GuardComCall(GuardCodes(STG_E_READFAULT), [&] {
    const std::size_t count = std::min(piece_units_, text_.size() - position_);
    *data = AllocBstr(std::u16string_view(text_).substr(position_, count));
    // Checked before the position advances, so a failed allocation skips no text.
    if (*data == nullptr) return E_OUTOFMEMORY;
    position_ += count;
    return S_OK;
  });
}

HRESULT RunTextSink::WriteCharacters(BSTR data) {
  return GuardComCall({}, [&] {
    text_ += BstrView(data);
    return S_OK;
  });
}

HRESULT RunSentenceSink::WriteSentence(VARIANT entry_dict_id, VARIANT entry_word_length,
                                       VARIANT source_start, VARIANT source_length,
                                       VARIANT source_pos, VARIANT source_entry,
                                       VARIANT target_start, VARIANT target_length,
                                       VARIANT target_pos, VARIANT target_entry, LONG consumed,
                                       BSTR text) {
  return GuardComCall({}, [&] {
    TranslatedSentence sentence;
    sentence.words = engine::VariantArraysToRanges(
        {&entry_dict_id, &entry_word_length, &source_start, &source_length, &source_pos,
         &source_entry, &target_start, &target_length, &target_pos, &target_entry});
    // With a 10-character request, reports of 6 and then 9 yield 6 and 4 characters; a negative
    // count yields none.
    const std::size_t from = std::min(consumed_, request_.size());
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max<LONG>(consumed, 0)), request_.size() - from);
    sentence.source = request_.substr(from, count);
    // Advanced in the request's own units, before the newline conversion below can shorten the
    // sentence's copy.
    consumed_ = from + count;
    sentence.translation = std::u16string(BstrView(text));
    ToLFNewlinesKeepingWordRanges(&sentence.source, sentence.words, true);
    ToLFNewlinesKeepingWordRanges(&sentence.translation, sentence.words, false);
    sentences_.push_back(std::move(sentence));
    return S_OK;
  });
}

HRESULT RunProgress::get_NotificationFrequency(FLOAT* seconds) {
  if (seconds == nullptr) return E_POINTER;
  *seconds = 0.4F;
  return S_OK;
}

HRESULT RunProgress::NoteBytesProcessed(INT characters) {
  return GuardComCall({}, [&] {
    // The engine's count is cumulative within a request, so only the difference is added: reports
    // of 100 and 250 add 100, then 150.
    total_ += characters - request_;
    request_ = characters;
    if (on_progress_ && done_ != nullptr) on_progress_(total_);
    return S_OK;
  });
}

// Signals however the request ended; the argument is ignored. After Detach a late call touches no
// event.
HRESULT RunProgress::Done(LONG) {
  if (done_ != nullptr) SetEvent(done_);
  return S_OK;
}

// Adds what the engine left unreported: at length 300 after a last report of 250, another 50.
void RunProgress::FinishRequest(long long length) {
  total_ += length - request_;
  request_ = length;
  if (on_progress_) on_progress_(total_);
}

}  // namespace pellam::batch
