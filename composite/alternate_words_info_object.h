// AlternateWordsInfoObject: the alternatives a composite engine offers for
// one translated word. Build asks the input engine for the word's
// alternatives in the pivot language and the output engine for each pivot
// word's alternatives in the target language, and keeps the distinct target
// words with the word now in the translation first. The object hands the
// records out unchanged; nothing is learned and alternatives cannot be
// switched off.
// Immutable after construction; any thread. Holds one server lock.
#pragma once

#include <string>
#include <vector>

#include "common/server/server_lock.h"
#include "engine/chain/words/alternate_words_records.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace pellam::composite {

// A client's question: the word of `sentence` from `word_start` up to
// `word_end` (the sentence's end at most), its part of speech (input
// engine's code in the upper 16 bits, output engine's in the lower) and its
// present translation.
struct AlternateWordRequest {
  std::u16string_view sentence;
  UINT word_start = 0;
  UINT word_end = 0;
  UINT source_pos = 0;
  std::u16string_view target_word;
  UINT target_pos = 0;
  UINT dict_word_len = 0;
};

class AlternateWordsInfoObject final
    : public ComObject<AlternateWordsInfoObject, engine::AlternateWordsRecords> {
 public:
  explicit AlternateWordsInfoObject(std::vector<engine::AltWordInfo_X> alternates);

  // The alternatives through the two engines. Raises E_INVALIDARG for a word
  // that does not lie inside the sentence, E_NOINTERFACE for an engine
  // without alternate words or an answer that cannot be read, and a failing
  // engine call's HRESULT.
  static std::vector<engine::AltWordInfo_X> Build(IDispatch* input_engine, IDispatch* output_engine,
                                                  const AlternateWordRequest& request);

  // Puts record `idx` into the translation and its word records; on a
  // failure the client's arguments stay as they were.
  HRESULT FancyGenerateChosenInflection(BSTR src_sentence, INT src_word_start, INT src_word_end,
                                        VARIANT* shared_dict_id, VARIANT* shared_dict_word_len,
                                        VARIANT* src_start, VARIANT* src_length, VARIANT* src_pos,
                                        VARIANT* src_entry, INT idx, BSTR* translation_sentence,
                                        VARIANT* trg_start, VARIANT* trg_length, VARIANT* trg_pos,
                                        VARIANT* trg_entry) override;
  // Compares with record 0 only, always case-sensitively: 1 when its source
  // text and part of speech match and (match_any_translation or) its target
  // text matches.
  HRESULT CheckWordMatches(BSTR src_word, UINT src_pos, BSTR trg_word, UINT trg_pos,
                           UINT dict_word_len, LONG match_any_translation, LONG match_case_exactly,
                           LONG* result) override;
  // Checks the index only.
  HRESULT LearnChoice(INT idx) override;
  HRESULT EnableAlternate(INT idx, LONG enabled) override;

 private:
  const ServerLock server_lock_;
};

}  // namespace pellam::composite
