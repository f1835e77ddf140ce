// PutChosenWord: the work of IAlternateWordsInfo2::FancyGenerateChosenInflection
// over its COM arguments. It finds the word record whose source range holds
// `word_start`, asks `choose` for the alternative that replaces the word's
// first target range, puts it into the translation, moves every later target
// range by the change of length and writes the sentence and the records back
// in the ten-array form. The incoming sentence and arrays are freed first,
// also when it fails.
// Raises E_INVALIDARG (HresultException) when no record holds the word, the
// record has no target range, or the word or its target range lies outside
// its text; what `choose` raises passes through. One thread at a time.
#pragma once

#include <functional>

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

void PutChosenWord(BSTR source_sentence, INT word_start, INT word_end,
                   const WordArrayVariants& arrays, BSTR* translation_sentence,
                   const ChooseWord& choose);

}  // namespace pellam::engine
