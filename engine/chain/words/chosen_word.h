// The splice of IAlternateWordsInfo2::FancyGenerateChosenInflection: the
// word record whose source range holds the client's word start gets the
// alternative `choose` gives in place of its first target range, the
// translation gets its text, and every later target range moves by the
// change of length. WriteBackChosenWord then hands the results to the
// client's arguments, made aside first so that a failure leaves them as
// they were.
// SpliceChosenWord raises E_INVALIDARG (HresultException) when no record
// holds the word, the record has no target range, or the word or its target
// range lies outside its text; what `choose` raises passes through. One
// thread at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/com/bstr.h"

namespace pellam::engine {

// The alternative chosen for a word, as SimpleGenerateChosenInflection
// answers it.
struct ChosenWord {
  Bstr target_text;
  UINT source_pos = 0;
  UINT target_pos = 0;
  UINT dict_word_len = 0;
  UINT dict_id = 0;
};

// Given the source word, its source part of speech, the present target word,
// its target part of speech and dictionary word length.
using ChooseWord = std::function<ChosenWord(BSTR source_word, UINT source_pos, BSTR target_word,
                                            UINT target_pos, UINT dict_word_len)>;

void SpliceChosenWord(std::u16string_view source, INT word_start, INT word_end,
                      std::u16string& translation, WordAlignments& words, const ChooseWord& choose);

// Replaces the client's sentence and ten arrays by `translation` and
// `words`; raises (leaving them untouched) when the results cannot be made.
void WriteBackChosenWord(const std::u16string& translation, const WordAlignments& words,
                         BSTR* translation_sentence, const WordArrayVariants& arrays);

}  // namespace pellam::engine
