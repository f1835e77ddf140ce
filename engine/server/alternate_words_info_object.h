// AlternateWordsInfoObject: the alternate translations of one word of a
// sentence, as GenerateAlternateWords hands them to a client: read them, put
// the chosen one into a translated sentence with its word records, compare a
// word pair with the first alternate, switch alternates on and off, and
// teach the engine the user's choice for the style that produced them. In a
// build that re-translates on a choice (profile's retranslate_on_choice),
// applying an alternate teaches it and translates the sentence again, and
// learning alone does nothing. Applying builds its results aside: a failure
// leaves the client's arguments as they were.
// Fixed after creation except for the enabled flags; members take no lock of
// the object and call the engine library only under the engine lock. Holds
// one server lock.
#pragma once

#include <string>
#include <vector>

#include "common/server/server_lock.h"
#include "engine/chain/word_alignment.h"
#include "engine/chain/words/alternate_words_records.h"
#include "engine/server/engine_services.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace pellam::engine {

class AlternateWordsInfoObject final
    : public ComObject<AlternateWordsInfoObject, AlternateWordsRecords> {
 public:
  AlternateWordsInfoObject(IDispatch* preferences, std::u16string sentence, UINT word_start,
                           std::vector<AltWordInfo_X> alternates);

  // The object for a request of the engine object: its alternates are asked
  // of the engine under the engine lock (raises what the guard raises).
  static ComPtr<IDispatch> Generate(const AlternateWordRequest& request);

  HRESULT FancyGenerateChosenInflection(BSTR src_sentence, INT src_word_start, INT src_word_end,
                                        VARIANT* shared_dict_id, VARIANT* shared_dict_word_len,
                                        VARIANT* src_start, VARIANT* src_length, VARIANT* src_pos,
                                        VARIANT* src_entry, INT idx, BSTR* translation_sentence,
                                        VARIANT* trg_start, VARIANT* trg_length, VARIANT* trg_pos,
                                        VARIANT* trg_entry) override;
  HRESULT CheckWordMatches(BSTR src_word, UINT src_pos, BSTR trg_word, UINT trg_pos,
                           UINT dict_word_len, LONG match_any_translation, LONG match_case_exactly,
                           LONG* result) override;
  HRESULT LearnChoice(INT idx) override;
  HRESULT EnableAlternate(INT idx, LONG enabled) override;

 private:
  // The choice taught to the engine and `source` translated again, its
  // outer white space kept and its control characters made spaces; raises
  // the translation's failure.
  void Retranslate(std::u16string_view source, INT idx, std::u16string& translation,
                   WordAlignments& words);
  ServerLock lock_;
  ComPtr<IDispatch> preferences_;
  const std::u16string sentence_;
  const UINT word_start_;
};

}  // namespace pellam::engine
