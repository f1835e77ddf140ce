// AlternateWordsRecords: the reading half of IAlternateWordsInfo2 over a list
// of alternate translations of one word, shared by the engine server's and
// the composite engine's alternate-words objects: the count, each record's
// fields, a record as SimpleGenerateChosenInflection answers it (the word
// arguments are not used), and putting a record into a translated sentence.
// The derived object adds comparing, learning and switching alternates off.
// An index outside the list is E_INVALIDARG. No lock: the list is fixed
// after construction, and only a derived object changes a record's flag.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chain/words/alt_word_info.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "interfaces/translation_engine.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {

class AlternateWordsRecords : public DispatchImpl<IAlternateWordsInfo2> {
 public:
  HRESULT get_count(UINT* count) override;
  HRESULT GetSrcText(INT idx, BSTR* text) override;
  HRESULT GetTrgText(INT idx, BSTR* text) override;
  HRESULT GetSrcPOS(INT idx, UINT* pos) override;
  HRESULT GetTrgPOS(INT idx, UINT* pos) override;
  HRESULT GetDictID(INT idx, UINT* dict_id) override;
  HRESULT GetDictWordLen(INT idx, UINT* dict_word_len) override;
  HRESULT GetEnabled(INT idx, LONG* enabled) override;
  HRESULT SimpleGenerateChosenInflection(BSTR src_word, UINT src_pos, BSTR trg_word, UINT trg_pos,
                                         UINT dict_word_len, INT idx, BSTR* result_trg_text,
                                         UINT* result_src_pos, UINT* result_trg_pos,
                                         UINT* result_dict_word_len, UINT* result_dict_id) override;

 protected:
  // The derived object fills the list in its constructor.
  AlternateWordsRecords() = default;

  // The record at `idx`; raises E_INVALIDARG outside the list.
  AltWordInfo_X& At(INT idx);
  std::vector<AltWordInfo_X>& alternates() { return alternates_; }

  // Record `idx` put into `translation` in place of the word of `source`
  // from `word_start` to `word_end`, its word record and the later target
  // ranges changed to match (SpliceChosenWord).
  void SpliceRecord(std::u16string_view source, INT word_start, INT word_end, INT idx,
                    std::u16string& translation, WordAlignments& words);

 private:
  template <typename T, typename Read>
  HRESULT Get(INT idx, T* out, Read read);

  std::vector<AltWordInfo_X> alternates_;
};

// True when the translation and all ten arrays of a
// FancyGenerateChosenInflection call are there.
bool HasChosenWordArguments(const BSTR* translation_sentence, const WordArrayVariants& arrays);

}  // namespace pellam::engine
