// The objects a job run hands to an engine server: a source over one text
// (for the sentence-end search and for one request), a sink collecting the
// translated text of a request, a sink collecting its translated sentences
// with their word records, and the progress object whose Done ends the wait
// for a request.
//
// Created on the run's thread, a single-threaded apartment: the engine's
// calls come back into that thread while it waits, so the objects take no
// locks. Not guaranteed: a sentence sink's source texts match the request
// when the engine reports consumed counts that overrun it (they are cut at
// the request's end).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/documents/translated_sentence.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/handle.h"

namespace pellam::batch {

// The pieces a source hands out: the sentence-end search reads in smaller
// pieces than a translation request.
inline constexpr std::size_t kScannerPieceUnits = 32768;
inline constexpr std::size_t kRequestPieceUnits = 64000;

class RunSource final : public ComObject<RunSource, DispatchImpl<ITranslationSource>> {
 public:
  RunSource(std::u16string text, std::size_t piece_units)
      : text_(std::move(text)), piece_units_(piece_units) {}
  // The next piece (NULs included), then an empty string at the end.
  HRESULT ReadCharacters(BSTR* data) override;

 private:
  std::u16string text_;
  std::size_t piece_units_;
  std::size_t position_ = 0;
};

class RunTextSink final : public ComObject<RunTextSink, DispatchImpl<ITranslationSink>> {
 public:
  HRESULT WriteCharacters(BSTR data) override;
  std::u16string TakeText() { return std::move(text_); }

 private:
  std::u16string text_;
};

class RunSentenceSink final
    : public ComObject<RunSentenceSink, DispatchImpl<IFancyTranslationSink>> {
 public:
  explicit RunSentenceSink(std::u16string request) : request_(std::move(request)) {}
  // One sentence: its source is the next `consumed` characters of the
  // request; both texts get LF line ends with their word ranges kept.
  HRESULT WriteSentence(VARIANT entry_dict_id, VARIANT entry_word_length, VARIANT source_start,
                        VARIANT source_length, VARIANT source_pos, VARIANT source_entry,
                        VARIANT target_start, VARIANT target_length, VARIANT target_pos,
                        VARIANT target_entry, LONG consumed, BSTR text) override;
  std::vector<TranslatedSentence> TakeSentences() { return std::move(sentences_); }

 private:
  std::u16string request_;
  std::size_t consumed_ = 0;
  std::vector<TranslatedSentence> sentences_;
};

// Progress of one engine run: counts what the engine reports, calls
// `on_progress` with the run's total, and signals the run's event on Done
// until the run detaches it.
class RunProgress final : public ComObject<RunProgress, DispatchImpl<ISimpleTranslationProgress>> {
 public:
  explicit RunProgress(HANDLE done) : done_(done) {}
  HRESULT get_NotificationFrequency(FLOAT* seconds) override;
  HRESULT NoteBytesProcessed(INT characters) override;
  HRESULT Done(LONG terminated_normally) override;

  // A new request starts from 0; `finished` counts the request's whole length.
  void StartRequest() { request_ = 0; }
  void FinishRequest(long long length);
  void Detach() { done_ = nullptr; }
  void set_on_progress(std::function<void(long long)> on_progress) {
    on_progress_ = std::move(on_progress);
  }
  long long processed() const { return total_; }

 private:
  HANDLE done_;
  long long total_ = 0;
  long long request_ = 0;
  std::function<void(long long)> on_progress_;
};

}  // namespace pellam::batch
