/*
 * Replaces one word of a translated sentence and keeps the word records in step with the new text.
 * SpliceChosenWord finds the record by source position, asks a callback for the replacement, then
 * edits the translation, that record and the target ranges behind it. WriteBackChosenWord
 * afterwards hands the result to a COM client. Both do their checks or allocations first, so that
 * a refused call leaves the data as it was.
 */
#include "engine/chain/words/chosen_word.h"

#include <array>

#include "platform/base/hresult_exception.h"
#include "platform/com/variant.h"

namespace pellam::engine {

void SpliceChosenWord(std::u16string_view source, INT word_start, INT word_end,
                      std::u16string& translation, WordAlignments& words,
                      const ChooseWord& choose) {
  const auto start = static_cast<uint32_t>(word_start);
  WordAlignment* word = nullptr;
  for (WordAlignment& candidate : words) {
    for (const TextRange& range : candidate.source_ranges()) {
      const auto range_start = static_cast<uint32_t>(range.start);
      // The end is exclusive: a range at 4 of length 3 covers 4, 5 and 6. The first record that
      // matches wins.
      if (range_start <= start && start < range_start + static_cast<uint32_t>(range.length)) {
        word = &candidate;
        break;
      }
    }
    if (word) break;
  }
  if (!word || word->source_ranges().empty() || word->target_ranges().empty()) {
    throw HresultException(E_INVALIDARG);
  }
  // The client's word and the record's target range must lie inside their texts.
  const TextRange old_target = word->target_ranges().front();
  // The sign tests stand before the casts to std::size_t, where a negative number would turn into
  // a huge one. `word_end` is exclusive and may equal the source's size.
  if (word_start < 0 || word_end < word_start ||
      static_cast<std::size_t>(word_end) > source.size() || old_target.start < 0 ||
      old_target.length < 0 ||
      static_cast<std::size_t>(old_target.start) + static_cast<std::size_t>(old_target.length) >
          translation.size()) {
    throw HresultException(E_INVALIDARG);
  }
  const Bstr source_word(source.substr(static_cast<std::size_t>(word_start),
                                       static_cast<std::size_t>(word_end - word_start)));
  const Bstr old_word(std::u16string_view(translation)
                          .substr(static_cast<std::size_t>(old_target.start),
                                  static_cast<std::size_t>(old_target.length)));
  // The callback gets the client's span of the source, which may differ from the record's range,
  // and the text of the record's first target range.
  const ChosenWord chosen =
      choose(source_word.Get(), static_cast<UINT>(word->GetSourcePOS()), old_word.Get(),
             static_cast<UINT>(word->GetTargetPOS()), static_cast<UINT>(word->GetDictWordLen()));

  const auto replaced = static_cast<int32_t>(chosen.target_text.Length());
  translation.replace(static_cast<std::size_t>(old_target.start),
                      static_cast<std::size_t>(old_target.length), chosen.target_text.view());
  // `old_target` is a copy, so the old start and length survive this assignment and still serve
  // the shift below. The record is left with a single target range.
  word->target_ranges() = {{old_target.start, replaced}};
  word->SetSourcePOS(static_cast<int32_t>(chosen.source_pos));
  word->SetTargetPOS(static_cast<int32_t>(chosen.target_pos));
  word->SetDictWordLen(static_cast<int32_t>(chosen.dict_word_len));
  word->SetDictID(static_cast<int32_t>(chosen.dict_id));
  if (replaced != old_target.length) {
    // The difference is added modulo 2^32, which also handles a shorter word. Replacing 3 units by
    // 5 moves a range from 8 to 10; replacing 5 by 3 adds 4294967294 and moves it from 8 to 6.
    const auto shift = static_cast<uint32_t>(replaced - old_target.length);
    for (WordAlignment& other : words) {
      for (TextRange& range : other.target_ranges()) {
        // Strictly greater, so the new word's own range stays where it is.
        if (static_cast<uint32_t>(range.start) > static_cast<uint32_t>(old_target.start)) {
          range.start = static_cast<int32_t>(static_cast<uint32_t>(range.start) + shift);
        }
      }
    }
  }
}

void WriteBackChosenWord(const std::u16string& translation, const WordAlignments& words,
                         BSTR* translation_sentence, const WordArrayVariants& arrays) {
  // Everything is built in local variants first; an exception up to the null check below leaves
  // the client's arguments unchanged.
  std::array<Variant, kWordArrayCount> made_arrays;
  WordArrayVariants made;
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = made_arrays[i].get();
  RangesToVariantArrays(words, made);
  Bstr made_translation(translation);
  if (made_translation.IsNull()) throw std::bad_alloc();

  // From here on nothing allocates: old values are freed and finished ones handed over.
  SysFreeString(*translation_sentence);
  *translation_sentence = made_translation.Detach();
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    VariantClear(arrays[i]);
    *arrays[i] = *made[i];
    // The assignment above copied the variant bit by bit, so both name the same array. Emptying
    // the local one leaves a single owner and prevents a second release.
    made[i]->vt = VT_EMPTY;  // now the client's
  }
}

}  // namespace pellam::engine
