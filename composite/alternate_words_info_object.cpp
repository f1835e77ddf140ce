/*
 * Finds alternatives for a translated word in two hops: the input engine answers with pivot words,
 * each of these goes to the output engine, and Build merges the target words into one list without
 * duplicates. An object holding such a list answers questions about its first record and splices a
 * chosen record into the client's sentence and word arrays. The helpers and Build report failure
 * by throwing, so a COM member that calls throwing code does it inside GuardComCall.
 */
#include "composite/alternate_words_info_object.h"

#include <algorithm>
#include <utility>

#include "engine/chain/words/chosen_word.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/text/char_class.h"

namespace pellam::composite {
namespace {

using engine::AltWordInfo_X;

// Stands in each record Build makes; the dictionary ids the engines answer are read but not
// carried over.
constexpr UINT kNoDictionary = 99999;

// Every record of an engine's answer.
std::vector<AltWordInfo_X> ReadAlternates(const ComPtr<IDispatch>& answer) {
  ComPtr<IAlternateWordsInfo2> info;
  // A missing answer and one without the records interface end alike, before anything is asked of
  // it.
  if (!answer || FAILED(answer.As(&info))) throw HresultException(E_NOINTERFACE);
  UINT count = 0;
  ThrowIfFailed(info->get_count(&count));
  // All or nothing: if one getter fails for one record, the exception discards the records read so
  // far.
  std::vector<AltWordInfo_X> out(count);
  for (UINT i = 0; i < count; ++i) {
    const INT idx = static_cast<INT>(i);
    AltWordInfo_X& record = out[i];
    Bstr source, target;
    ThrowIfFailed(info->GetSrcText(idx, source.Receive()));
    ThrowIfFailed(info->GetTrgText(idx, target.Receive()));
    record.source_text = source.view();
    record.target_text = target.view();
    ThrowIfFailed(info->GetSrcPOS(idx, &record.source_pos));
    ThrowIfFailed(info->GetTrgPOS(idx, &record.target_pos));
    ThrowIfFailed(info->GetDictID(idx, &record.dict_id));
    ThrowIfFailed(info->GetDictWordLen(idx, &record.dict_word_len));
    LONG enabled = 0;
    ThrowIfFailed(info->GetEnabled(idx, &enabled));
    record.enabled = enabled != 0;
  }
  return out;
}

// Used for both hops. The target text, its part of speech and the word length come from `base`
// each time, so both engines are told the client's present translation; only the sentence, the
// range and the source part of speech differ.
std::vector<AltWordInfo_X> AskEngine(IDispatch* engine, std::u16string_view sentence,
                                     UINT word_start, UINT word_end, UINT source_pos,
                                     const AltWordInfo_X& base) {
  ComPtr<IAlternateWord3> alternates;
  if (!engine || FAILED(ComPtr<IDispatch>(engine).As(&alternates))) {
    throw HresultException(E_NOINTERFACE);
  }
  ComPtr<IDispatch> answer;
  ThrowIfFailed(alternates->GenerateAlternateWords(
      Bstr(sentence).Get(), word_start, word_end, source_pos, Bstr(base.target_text).Get(),
      base.target_pos, base.dict_word_len, answer.GetAddressOf()));
  return ReadAlternates(answer);
}

// The result points into the caller's text and is valid only as long as that text; text of nothing
// but spaces gives an empty view.
std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

AlternateWordsInfoObject::AlternateWordsInfoObject(std::vector<AltWordInfo_X> alternates) {
  // The parameter hides the inherited accessor of the same name, so `this->` is needed to reach
  // the stored records.
  this->alternates() = std::move(alternates);
}

std::vector<AltWordInfo_X> AlternateWordsInfoObject::Build(IDispatch* input_engine,
                                                           IDispatch* output_engine,
                                                           const AlternateWordRequest& request) {
  const std::u16string_view sentence = request.sentence;
  // An end past the sentence is pulled back: in a sentence of 10 units, start 6 and end 50 give
  // units 6 to 9. A start of 10, or one not below the end, raises E_INVALIDARG, which also keeps
  // substr within range.
  const UINT end = std::min<UINT>(request.word_end, static_cast<UINT>(sentence.size()));
  if (request.word_start >= end) throw HresultException(E_INVALIDARG);
  const std::u16string_view word = sentence.substr(request.word_start, end - request.word_start);

  // The pattern for each result: source text, source part of speech, word length and dictionary id
  // stay as set here, and only the target text and its part of speech are replaced later.
  AltWordInfo_X base;
  base.source_text = word;
  base.target_text = request.target_word;
  base.source_pos = request.source_pos;
  base.target_pos = request.target_pos;
  base.dict_word_len = request.dict_word_len;
  base.dict_id = kNoDictionary;

  std::vector<AltWordInfo_X> result;
  const std::size_t at = sentence.find(word);
  // The packed part of speech is split between the hops: 0x00030007 sends 3 to the input engine
  // and 7 to the output engine. The answer lives for the whole loop, so pivot_word can be a view
  // into it.
  for (const AltWordInfo_X& pivot :
       AskEngine(input_engine, sentence, static_cast<UINT>(at), static_cast<UINT>(at + word.size()),
                 request.source_pos >> 16, base)) {
    const std::u16string_view pivot_word = Trimmed(pivot.target_text);
    for (const AltWordInfo_X& found :
         AskEngine(output_engine, pivot_word, 0, static_cast<UINT>(pivot_word.size()),
                   request.source_pos & 0xFFFFu, base)) {
      // Different pivot words often lead to the same target word. Texts are compared exactly and
      // the first one found stays, with its part of speech: answers A, B and then A again give two
      // records.
      const bool known = std::any_of(result.begin(), result.end(), [&](const AltWordInfo_X& r) {
        return r.target_text == found.target_text;
      });
      if (known) continue;
      AltWordInfo_X record = base;
      record.target_text = found.target_text;
      record.target_pos = found.target_pos;
      result.push_back(std::move(record));
    }
  }
  // The word now in the translation comes first.
  const auto current = std::find_if(result.begin(), result.end(), [&](const AltWordInfo_X& r) {
    return r.target_text == base.target_text;
  });
  if (current != result.end()) {
    // A swap, not a shift: for A, B, C with C current the order becomes C, B, A. The record keeps
    // the part of speech the output engine gave, not the request's.
    std::iter_swap(result.begin(), current);
  } else {
    // When the engines did not offer the present translation, the request's own record goes in
    // front, so the result has at least one entry even if no alternatives came back.
    result.insert(result.begin(), base);
  }
  return result;
}

HRESULT AlternateWordsInfoObject::FancyGenerateChosenInflection(
    BSTR src_sentence, INT src_word_start, INT src_word_end, VARIANT* shared_dict_id,
    VARIANT* shared_dict_word_len, VARIANT* src_start, VARIANT* src_length, VARIANT* src_pos,
    VARIANT* src_entry, INT idx, BSTR* translation_sentence, VARIANT* trg_start,
    VARIANT* trg_length, VARIANT* trg_pos, VARIANT* trg_entry) {
  const engine::WordArrayVariants arrays{
      shared_dict_id, shared_dict_word_len, src_start, src_length, src_pos, src_entry,
      trg_start,      trg_length,           trg_pos,   trg_entry};
  // Must come before the guarded part, which dereferences translation_sentence.
  if (!engine::HasChosenWordArguments(translation_sentence, arrays)) return E_POINTER;
  return GuardComCall({}, [&] {
    // The splice works on local copies and the client's arguments are written last, so an
    // exception on the way leaves them unchanged.
    std::u16string translation(BstrView(*translation_sentence));
    engine::WordAlignments words = engine::VariantArraysToRanges(arrays);
    SpliceRecord(BstrView(src_sentence), src_word_start, src_word_end, idx, translation, words);
    engine::WriteBackChosenWord(translation, words, translation_sentence, arrays);
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::CheckWordMatches(BSTR src_word, UINT src_pos, BSTR trg_word, UINT,
                                                   UINT, LONG match_any_translation, LONG,
                                                   LONG* result) {
  if (!result) return E_POINTER;
  // With no records there is nothing to match and the result is 0, still with S_OK.
  const AltWordInfo_X* first = alternates().empty() ? nullptr : &alternates().front();
  *result = first && first->source_text == BstrView(src_word) && first->source_pos == src_pos &&
                    (match_any_translation != 0 || first->target_text == BstrView(trg_word))
                ? 1
                : 0;
  return S_OK;
}

HRESULT AlternateWordsInfoObject::LearnChoice(INT idx) {
  return GuardComCall({}, [&] {
    // Called for its index check alone; the record is not used, and an exception becomes the
    // returned HRESULT.
    At(idx);
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::EnableAlternate(INT, LONG) {
  return E_NOTIMPL;
}

}  // namespace pellam::composite
