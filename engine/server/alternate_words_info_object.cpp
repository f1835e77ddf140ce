/*
 * Keeps the alternates of one word with the sentence, word start and preferences they came from,
 * and applies or teaches the one a client picks by index. Generate asks the engine once and fills
 * the object. Later calls pass an index, which At checks before the engine or the client's data is
 * touched. Applying either splices the alternate into the client's translation or, by profile,
 * teaches it and translates the sentence again. Code that may raise runs inside GuardComCall,
 * which turns the failure into an HRESULT.
 */
#include "engine/server/alternate_words_info_object.h"

#include <algorithm>
#include <exception>

#include "common/languages/string_utilities.h"
#include "engine/chain/words/chosen_word.h"
#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"
#include "platform/text/char_class.h"

namespace pellam::engine {

AlternateWordsInfoObject::AlternateWordsInfoObject(IDispatch* preferences, std::u16string sentence,
                                                   UINT word_start,
                                                   std::vector<AltWordInfo_X> alternates)
    : preferences_(preferences), sentence_(std::move(sentence)), word_start_(word_start) {
  // The list lives in the base class, so it is filled here and not in the initializer list; this->
  // is needed because the parameter hides the accessor of the same name.
  this->alternates() = std::move(alternates);
}

ComPtr<IDispatch> AlternateWordsInfoObject::Generate(const AlternateWordRequest& request) {
  std::vector<AltWordInfo_X> alternates;
  // An empty sentence never reaches the engine. The client still gets an object, one without
  // alternates, for which CheckWordMatches answers E_FAIL.
  if (!request.sentence.empty()) {
    const UINT word_length = request.word_end - request.word_start;
    CxXEngineLock guard(request.preferences);
    alternates = guard.GetAlternateWords(
        request.sentence, request.word_start, request.word_start + word_length, request.source_pos,
        request.target_word, request.target_pos, request.dict_word_len);
  }
  auto made =
      MakeComObject<AlternateWordsInfoObject>(request.preferences, std::u16string(request.sentence),
                                              request.word_start, std::move(alternates));
  return ComPtr<IDispatch>(static_cast<IAlternateWordsInfo2*>(made.Get()));
}

HRESULT AlternateWordsInfoObject::FancyGenerateChosenInflection(
    BSTR src_sentence, INT src_word_start, INT src_word_end, VARIANT* shared_dict_id,
    VARIANT* shared_dict_word_len, VARIANT* src_start, VARIANT* src_length, VARIANT* src_pos,
    VARIANT* src_entry, INT idx, BSTR* translation_sentence, VARIANT* trg_start,
    VARIANT* trg_length, VARIANT* trg_pos, VARIANT* trg_entry) {
  // The same bundle of ten client arrays, six for the source side and four for the target, serves
  // the null check, the reading and the writing back.
  const WordArrayVariants arrays{
      shared_dict_id, shared_dict_word_len, src_start, src_length, src_pos, src_entry,
      trg_start,      trg_length,           trg_pos,   trg_entry};
  if (!HasChosenWordArguments(translation_sentence, arrays)) return E_POINTER;
  return GuardComCall(E_FAIL, [&] {
    // Called for its check alone: a bad index has to fail before a choice is taught or a sentence
    // changed.
    At(idx);
    // The results are made aside: the client's arguments change only once
    // all of them are made.
    std::u16string translation;
    WordAlignments words;
    // When translating again, the client's present translation, its arrays and the word range are
    // not read: both results come from the engine.
    if (EngineLockProfile().retranslate_on_choice) {
      Retranslate(BstrView(src_sentence), idx, translation, words);
    } else {
      translation = BstrView(*translation_sentence);
      words = VariantArraysToRanges(arrays);
      SpliceRecord(BstrView(src_sentence), src_word_start, src_word_end, idx, translation, words);
    }
    WriteBackChosenWord(translation, words, translation_sentence, arrays);
    return S_OK;
  });
}

void AlternateWordsInfoObject::Retranslate(std::u16string_view source, INT idx,
                                           std::u16string& translation, WordAlignments& words) {
  // The lock is held from the learning to the translation, so no other use
  // of the engine comes between them.
  CxXEngineLock guard(preferences_.Get());
  guard.LearnChoice(sentence_, static_cast<int32_t>(word_start_), idx);
  // Kept in a named local because `trailing` is a view into it. For two spaces, "a", a tab, "b"
  // and one space, `leading` is the two spaces, `middle` goes to the engine as "a b", and
  // `trailing` is the last space.
  const std::u16string after_leading = TrimLeadingSpace(source);
  std::u16string middle = TrimTrailingSpace(after_leading);
  const std::u16string_view leading = source.substr(0, source.size() - after_leading.size());
  const std::u16string_view trailing = std::u16string_view(after_leading).substr(middle.size());
  // Each control character is replaced one for one, so the length of the middle and the positions
  // in it stay the same.
  std::replace_if(
      middle.begin(), middle.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); },
      u' ');
  std::u16string translated;
  // A source of white space alone skips the engine and comes back as it was, with `words`
  // untouched.
  if (!middle.empty()) {
    // The failure comes back as a value; raising it here leaves `translation` unassigned and lets
    // the caller's GuardComCall report it.
    if (const std::exception_ptr failure =
            guard.TranslateWithEngine(middle, translated, leading, words)) {
      std::rethrow_exception(failure);
    }
  }
  translation = std::u16string(leading) + translated + std::u16string(trailing);
}

// The two positions and the dictionary word length are ignored. With a first alternate "run" /
// "laufen", the pair "Run" / "gehen" gives 0 when case is ignored, and 1 once
// match_any_translation is set, as the source word then decides alone.
HRESULT AlternateWordsInfoObject::CheckWordMatches(BSTR src_word, UINT, BSTR trg_word, UINT, UINT,
                                                   LONG match_any_translation,
                                                   LONG match_case_exactly, LONG* result) {
  if (!result) return E_POINTER;
  *result = 0;
  if (alternates().empty()) return E_FAIL;
  const AltWordInfo_X& first = alternates().front();
  const auto same = [match_case_exactly](std::u16string_view a, std::u16string_view b) {
    return a == b || (match_case_exactly == 0 && EqualsIgnoreCase(a, b));
  };
  // A mismatch is an answer, not an error: S_OK with the result still 0.
  if (!same(first.source_text, BstrView(src_word))) return S_OK;
  *result = match_any_translation != 0 || same(first.target_text, BstrView(trg_word)) ? 1 : 0;
  return S_OK;
}

HRESULT AlternateWordsInfoObject::LearnChoice(INT idx) {
  // Where applying a choice teaches it, learning alone has nothing to do.
  if (EngineLockProfile().retranslate_on_choice) return S_OK;
  return GuardComCall(E_FAIL, [&] {
    At(idx);  // an index beyond the alternates would only clear what was learned
    CxXEngineLock guard(preferences_.Get());
    guard.LearnChoice(sentence_, static_cast<int32_t>(word_start_), idx);
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::EnableAlternate(INT idx, LONG enabled) {
  return GuardComCall(E_FAIL, [&] {
    // Changes the flag in this object only; the engine is not told.
    At(idx).enabled = enabled != 0;
    return S_OK;
  });
}

}  // namespace pellam::engine
