/*
 * Serves the fields of a list of alternates through COM methods and puts a chosen alternate into a
 * sentence. Every access by index goes through At, which throws on a bad index; the COM methods
 * therefore call it inside GuardComCall, mostly by way of the Get template. SpliceRecord has no
 * such guard and lets the exception reach its caller. Output pointers are tested before anything
 * is read.
 */
#include "engine/chain/words/alternate_words_records.h"

#include <algorithm>

#include "engine/chain/words/chosen_word.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {

// Accepts 0 to size - 1, so an empty list rejects every index. The reference points into the
// vector and ends with any change that moves its elements.
AltWordInfo_X& AlternateWordsRecords::At(INT idx) {
  if (idx < 0 || static_cast<std::size_t>(idx) >= alternates_.size()) {
    throw HresultException(E_INVALIDARG);
  }
  return alternates_[static_cast<std::size_t>(idx)];
}

template <typename T, typename Read>
HRESULT AlternateWordsRecords::Get(INT idx, T* out, Read read) {
  // The pointer is tested before the index, so a null pointer with a bad index gives E_POINTER.
  // `*out` is assigned only after At has accepted the index; on a bad one a number keeps its
  // earlier value.
  if (!out) return E_POINTER;
  return GuardComCall(E_FAIL, [&] {
    *out = read(At(idx));
    return S_OK;
  });
}

HRESULT AlternateWordsRecords::get_count(UINT* count) {
  if (!count) return E_POINTER;
  *count = static_cast<UINT>(alternates_.size());
  return S_OK;
}

HRESULT AlternateWordsRecords::GetSrcText(INT idx, BSTR* text) {
  // Cleared up front so that a bad index leaves the caller a null string, not a stale pointer it
  // might free. The null test is needed here because Get makes its own only afterwards.
  if (text) *text = nullptr;
  return Get(idx, text, [](const AltWordInfo_X& a) { return AllocBstr(a.source_text); });
}

HRESULT AlternateWordsRecords::GetTrgText(INT idx, BSTR* text) {
  if (text) *text = nullptr;
  return Get(idx, text, [](const AltWordInfo_X& a) { return AllocBstr(a.target_text); });
}

HRESULT AlternateWordsRecords::GetSrcPOS(INT idx, UINT* pos) {
  return Get(idx, pos, [](const AltWordInfo_X& a) { return a.source_pos; });
}

HRESULT AlternateWordsRecords::GetTrgPOS(INT idx, UINT* pos) {
  return Get(idx, pos, [](const AltWordInfo_X& a) { return a.target_pos; });
}

HRESULT AlternateWordsRecords::GetDictID(INT idx, UINT* dict_id) {
  return Get(idx, dict_id, [](const AltWordInfo_X& a) { return a.dict_id; });
}

HRESULT AlternateWordsRecords::GetDictWordLen(INT idx, UINT* dict_word_len) {
  return Get(idx, dict_word_len, [](const AltWordInfo_X& a) { return a.dict_word_len; });
}

HRESULT AlternateWordsRecords::GetEnabled(INT idx, LONG* enabled) {
  // Enabled is reported as 1, not as VARIANT_TRUE, which is -1.
  return Get(idx, enabled, [](const AltWordInfo_X& a) { return a.enabled ? 1 : 0; });
}

HRESULT AlternateWordsRecords::SimpleGenerateChosenInflection(
    BSTR, UINT, BSTR, UINT, UINT, INT idx, BSTR* result_trg_text, UINT* result_src_pos,
    UINT* result_trg_pos, UINT* result_dict_word_len, UINT* result_dict_id) {
  if (!result_trg_text || !result_src_pos || !result_trg_pos || !result_dict_word_len ||
      !result_dict_id) {
    return E_POINTER;
  }
  *result_trg_text = nullptr;
  return GuardComCall(E_FAIL, [&] {
    const AltWordInfo_X& alternate = At(idx);
    *result_trg_text = AllocBstr(alternate.target_text);
    // The text comes first because it is the step that can run out of memory; the four numbers are
    // then still unwritten.
    if (!*result_trg_text) return E_OUTOFMEMORY;
    *result_src_pos = alternate.source_pos;
    *result_trg_pos = alternate.target_pos;
    *result_dict_word_len = alternate.dict_word_len;
    *result_dict_id = alternate.dict_id;
    return S_OK;
  });
}

void AlternateWordsRecords::SpliceRecord(std::u16string_view source, INT word_start, INT word_end,
                                         INT idx, std::u16string& translation,
                                         WordAlignments& words) {
  // Looked up before the splice, so a bad index throws with the translation and the words
  // untouched.
  const AltWordInfo_X& alternate = At(idx);
  // The callback ignores the word it is offered, since the record already holds the answer. It
  // captures by reference, which is fine because SpliceChosenWord calls it before returning.
  SpliceChosenWord(source, word_start, word_end, translation, words,
                   [&](BSTR, UINT, BSTR, UINT, UINT) {
                     ChosenWord chosen;
                     chosen.target_text = Bstr(alternate.target_text);
                     // SpliceChosenWord calls back before its first edit, so throwing here leaves
                     // the sentence as it was.
                     if (chosen.target_text.IsNull()) throw HresultException(E_OUTOFMEMORY);
                     chosen.source_pos = alternate.source_pos;
                     chosen.target_pos = alternate.target_pos;
                     chosen.dict_word_len = alternate.dict_word_len;
                     chosen.dict_id = alternate.dict_id;
                     return chosen;
                   });
}

// Tests the pointers only, not what the string or the variants hold. WriteBackChosenWord
// dereferences all of them without a test of its own.
bool HasChosenWordArguments(const BSTR* translation_sentence, const WordArrayVariants& arrays) {
  return translation_sentence &&
         std::all_of(arrays.begin(), arrays.end(), [](const VARIANT* a) { return a != nullptr; });
}

}  // namespace pellam::engine
