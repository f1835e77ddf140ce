#include "composite/splitter_sink.h"

#include <array>

#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/wait_pumping_messages.h"

namespace pellam::composite {
namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";

// A copy that shares no attribute block with the original, so that the
// copy may be changed on another thread.
engine::WordAlignments DeepCopy(const engine::WordAlignments& words) {
  engine::WordAlignments copy;
  copy.reserve(words.size());
  for (const engine::WordAlignment& w : words) {
    copy.emplace_back(w.source_ranges(), w.target_ranges(),
                      engine::WordAttributes{w.GetDictID(), w.GetDictWordLen(), w.GetSourcePOS(),
                                             w.GetTargetPOS()});
  }
  return copy;
}

}  // namespace

SplitterSink::SplitterSink(ComPtr<SplitterTranslationSource> source, IDispatch* client_progress,
                           bool markup, bool japanese_english_spanish, bool text_only)
    : source_(std::move(source)),
      markup_(markup),
      japanese_english_spanish_(japanese_english_spanish),
      text_only_(text_only) {
  if (client_progress) ComPtr<IDispatch>(client_progress).As(&client_progress_);
}

HRESULT SplitterSink::QueryInterface(REFIID iid, void** out) {
  if (text_only_ &&
      (iid == IFancyTranslationSink::kIid || iid == IPOSSettingTranslationSource::kIid)) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComObject::QueryInterface(iid, out);
}

HRESULT SplitterSink::WriteCharacters(BSTR data) {
  return GuardComCall({}, [&] {
    std::lock_guard lock(mutex_);
    wrote_characters_ = true;
    pending_ += BstrView(data);
    data_ready_.Set();
    return S_OK;
  });
}

std::u16string SplitterSink::StoredText(LONG consumed, std::u16string_view output) const {
  std::u16string text;
  if (japanese_english_spanish_) {
    if (!sentences_.empty()) text = u" ";
    text += output;
    if (!text.empty() && text.back() == u' ') text.pop_back();
  } else {
    text = output;
  }
  if (markup_) {
    std::u16string framed(kLineBreak);
    framed += text.empty()
                  ? source_->Substring(consumed_position_, static_cast<std::size_t>(consumed))
                  : text;
    if (!japanese_english_spanish_) framed += kLineBreak;
    return framed;
  }
  return text.empty() ? std::u16string(kLineBreak) : text;
}

HRESULT SplitterSink::WriteSentence(VARIANT dict_ids, VARIANT dict_word_lengths,
                                    VARIANT source_starts, VARIANT source_lengths,
                                    VARIANT source_pos, VARIANT source_entries,
                                    VARIANT target_starts, VARIANT target_lengths,
                                    VARIANT target_pos, VARIANT target_entries, LONG consumed,
                                    BSTR text) {
  return GuardComCall({}, [&] {
    if (consumed < 0) return E_INVALIDARG;
    engine::WordArrayVariants arrays{
        &dict_ids,       &dict_word_lengths, &source_starts,  &source_lengths, &source_pos,
        &source_entries, &target_starts,     &target_lengths, &target_pos,     &target_entries};
    SplitterSentence sentence{consumed, {}, engine::VariantArraysToRanges(arrays)};
    std::lock_guard lock(mutex_);
    sentence.text = StoredText(consumed, BstrView(text));
    wrote_sentences_ = true;
    sentences_.push_back(std::move(sentence));
    consumed_position_ += static_cast<std::size_t>(consumed);
    data_ready_.Set();
    return S_OK;
  });
}

HRESULT SplitterSink::get_NotificationFrequency(FLOAT* seconds) {
  if (!seconds) return E_POINTER;
  if (!client_progress_) {
    *seconds = -1.0f;
    return S_OK;
  }
  return client_progress_->get_NotificationFrequency(seconds);
}

HRESULT SplitterSink::NoteBytesProcessed(INT characters) {
  return client_progress_ ? client_progress_->NoteBytesProcessed(characters) : S_OK;
}

HRESULT SplitterSink::Done(LONG) {
  return GuardComCall({}, [&] {
    std::lock_guard lock(mutex_);
    done_ = true;
    data_ready_.Set();
    return S_OK;
  });
}

void SplitterSink::Abandon(HRESULT failure) {
  std::lock_guard lock(mutex_);
  if (SUCCEEDED(failure_)) failure_ = FAILED(failure) ? failure : E_FAIL;
  data_ready_.Set();
}

template <typename Ready, typename Take>
HRESULT SplitterSink::WaitAndTake(Ready&& ready, Take&& take) {
  const std::array<HANDLE, 1> handles{data_ready_.get()};
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (FAILED(failure_) || ready()) {
        const HRESULT hr = FAILED(failure_) ? failure_ : take();
        // One signal wakes one waiter; pass it on while there is more to
        // take or the input has ended, so no other reader is left waiting.
        if (FAILED(failure_) || done_ || ready()) data_ready_.Set();
        return hr;
      }
    }
    WaitPumpingMessages(handles);
  }
}

HRESULT SplitterSink::ReadCharacters(BSTR* data) {
  if (!data) return STG_E_INVALIDPOINTER;
  *data = nullptr;
  return GuardComCall({}, [&] {
    return WaitAndTake([&] { return wrote_sentences_ || !pending_.empty() || done_; },
                       [&] {
                         if (wrote_sentences_) return E_NOTIMPL;
                         *data = AllocBstr(pending_);
                         pending_.clear();
                         return S_OK;
                       });
  });
}

HRESULT SplitterSink::ReadSentence(BSTR* data, VARIANT* starts, VARIANT* lengths,
                                   VARIANT* parts_of_speech) {
  if (!data) return STG_E_INVALIDPOINTER;
  *data = nullptr;
  for (VARIANT* v : {starts, lengths, parts_of_speech}) {
    if (v) VariantInit(v);
  }
  return GuardComCall({}, [&] {
    return WaitAndTake(
        [&] { return wrote_characters_ || next_sentence_ < sentences_.size() || done_; },
        [&] {
          if (wrote_characters_) return E_NOTIMPL;
          const bool more = next_sentence_ < sentences_.size();
          *data = AllocBstr(more ? std::u16string_view(sentences_[next_sentence_].text)
                                 : std::u16string_view());
          if (more) ++next_sentence_;
          return S_OK;
        });
  });
}

SplitterSink::Lookup SplitterSink::LookUp(std::size_t index) const {
  std::lock_guard lock(mutex_);
  Lookup lookup;
  lookup.holds_sentences = wrote_sentences_ && !wrote_characters_;
  lookup.count = sentences_.size();
  lookup.framed_before = markup_;
  lookup.framed_after = markup_ && !japanese_english_spanish_;
  if (lookup.holds_sentences && index < sentences_.size()) {
    const SplitterSentence& stored = sentences_[index];
    lookup.sentence = SplitterSentence{stored.consumed, stored.text, DeepCopy(stored.words)};
  }
  return lookup;
}

}  // namespace pellam::composite
