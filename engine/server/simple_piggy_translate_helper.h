// SimplePiggyTranslateHelper: the sentence-by-sentence translation of a
// client's text. It takes the next sentence of the source (a ready-made one
// from IPOSSettingTranslationSource, else one cut by the sentence rule),
// translates it under the engine lock keeping the white space at its edges
// and turning control characters inside it into spaces, and hands the
// result to DeliverSentence, which the subclasses fill in (progress, the
// client's sink). The markup chain's engine-backed stages use
// TranslateSentenceWithInfo alone.
// One thread at a time (a translation's worker). A sentence the engine fails
// on passes through untranslated; the first such failure is reported to the
// client's error interface, once per helper. Every other failure raises.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chain/input_char_stream.h"
#include "engine/chain/sentence_grabber.h"
#include "engine/chain/source/translation_source_reader.h"
#include "engine/chain/word_alignment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace pellam::engine {

class SimplePiggyTranslateHelper {
 public:
  // Holds references to all three; `source` and `error_interface` may be
  // null (a helper without a source only translates given sentences).
  SimplePiggyTranslateHelper(IDispatch* source, IDispatch* preferences, IDispatch* error_interface);
  virtual ~SimplePiggyTranslateHelper();
  SimplePiggyTranslateHelper(const SimplePiggyTranslateHelper&) = delete;
  SimplePiggyTranslateHelper& operator=(const SimplePiggyTranslateHelper&) = delete;

  // Translates and delivers the next sentence of the source; false at the
  // end of the input.
  bool TranslateNextSentence();

  // The translation of `sentence` and its word records, for the markup
  // chain: the chain keeps dictionary ids in 16 bits, so "no dictionary"
  // (99999) is written as 30003.
  void TranslateSentenceWithInfo(std::u16string_view sentence, std::u16string& translation,
                                 WordAlignments& words);

  // A sentence as the engine and the example sentences are given it: the
  // core, without the white space at the sentence's ends and with the
  // control characters that are white space (tabs, line ends) made spaces,
  // between the white space left out.
  struct SentenceParts {
    std::u16string_view leading;
    std::u16string_view trailing;
    std::u16string core;
  };
  static SentenceParts SplitSentence(std::u16string_view sentence);

  // Characters of the source the sentence rule has taken so far (0 while
  // the source delivers ready-made sentences).
  [[nodiscard]] std::size_t GetCharactersConsumed() const { return consumed_; }

 protected:
  // Called once per translated sentence with its word records, the length
  // of the sentence as read and its translation.
  virtual void DeliverSentence(const WordAlignments& words, std::size_t consumed,
                               std::u16string_view translation) = 0;

  IDispatch* preferences() const { return preferences_.Get(); }

 private:
  // A sentence as read, and the characters taken once it was.
  struct ReadSentence {
    std::u16string text;
    std::size_t consumed = 0;
  };

  // The next sentence, empty at the end of the input.
  std::u16string ReadNextSentence();
  // The next sentence to translate (e-mail prefixes blanked), empty at the
  // end. Where the example sentences are searched in another process, the
  // sentences after it are read ahead and their searches started.
  std::u16string NextSentence();
  void TranslateSentence(std::u16string_view sentence, std::u16string& translation,
                         WordAlignments& words);
  void ReportOnce(const std::exception_ptr& failure);

  chain::SentenceGrabber grabber_;
  ComPtr<IDispatch> source_;
  ComPtr<IDispatch> preferences_;
  ComPtr<IDispatch> error_interface_;
  // One of the two is made at the first sentence: the reader of ready-made
  // sentences when the source offers them, else the character stream.
  std::unique_ptr<chain::TranslationSourceReader> sentences_;
  std::unique_ptr<chain::SentenceLexer::InputCharStream> stream_;
  bool failure_reported_ = false;
  std::deque<ReadSentence> ahead_;    // read, not yet translated
  bool ended_ = false;                // the input's end was read
  std::optional<bool> search_ahead_;  // decided at the first sentence
  std::size_t consumed_ = 0;          // as of the last sentence handed out
};

}  // namespace pellam::engine
