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

constexpr UINT kNoDictionary = 99999;

// Every record of an engine's answer.
std::vector<AltWordInfo_X> ReadAlternates(const ComPtr<IDispatch>& answer) {
  ComPtr<IAlternateWordsInfo2> info;
  if (!answer || FAILED(answer.As(&info))) throw HresultException(E_NOINTERFACE);
  UINT count = 0;
  ThrowIfFailed(info->get_count(&count));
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

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

template <typename T, typename Read>
HRESULT Field(const AltWordInfo_X* record, T* out, Read read) {
  if (!out) return E_POINTER;
  if (!record) return E_INVALIDARG;
  *out = read(*record);
  return S_OK;
}

}  // namespace

AlternateWordsInfoObject::AlternateWordsInfoObject(std::vector<AltWordInfo_X> alternates)
    : alternates_(std::move(alternates)) {}

std::vector<AltWordInfo_X> AlternateWordsInfoObject::Build(IDispatch* input_engine,
                                                           IDispatch* output_engine,
                                                           const AlternateWordRequest& request) {
  const std::u16string_view sentence = request.sentence;
  const UINT end = std::min<UINT>(request.word_end, static_cast<UINT>(sentence.size()));
  if (request.word_start >= end) throw HresultException(E_INVALIDARG);
  const std::u16string_view word = sentence.substr(request.word_start, end - request.word_start);

  AltWordInfo_X base;
  base.source_text = word;
  base.target_text = request.target_word;
  base.source_pos = request.source_pos;
  base.target_pos = request.target_pos;
  base.dict_word_len = request.dict_word_len;
  base.dict_id = kNoDictionary;

  std::vector<AltWordInfo_X> result;
  const std::size_t at = sentence.find(word);
  for (const AltWordInfo_X& pivot :
       AskEngine(input_engine, sentence, static_cast<UINT>(at), static_cast<UINT>(at + word.size()),
                 request.source_pos >> 16, base)) {
    const std::u16string_view pivot_word = Trimmed(pivot.target_text);
    for (const AltWordInfo_X& found :
         AskEngine(output_engine, pivot_word, 0, static_cast<UINT>(pivot_word.size()),
                   request.source_pos & 0xFFFFu, base)) {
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
    std::iter_swap(result.begin(), current);
  } else {
    result.insert(result.begin(), base);
  }
  return result;
}

const AltWordInfo_X* AlternateWordsInfoObject::At(INT idx) const {
  if (idx < 0 || static_cast<std::size_t>(idx) >= alternates_.size()) return nullptr;
  return &alternates_[static_cast<std::size_t>(idx)];
}

HRESULT AlternateWordsInfoObject::get_count(UINT* count) {
  if (!count) return E_POINTER;
  *count = static_cast<UINT>(alternates_.size());
  return S_OK;
}

HRESULT AlternateWordsInfoObject::GetSrcText(INT idx, BSTR* text) {
  if (text) *text = nullptr;
  return Field(At(idx), text, [](const AltWordInfo_X& r) { return AllocBstr(r.source_text); });
}
HRESULT AlternateWordsInfoObject::GetTrgText(INT idx, BSTR* text) {
  if (text) *text = nullptr;
  return Field(At(idx), text, [](const AltWordInfo_X& r) { return AllocBstr(r.target_text); });
}
HRESULT AlternateWordsInfoObject::GetSrcPOS(INT idx, UINT* pos) {
  return Field(At(idx), pos, [](const AltWordInfo_X& r) { return r.source_pos; });
}
HRESULT AlternateWordsInfoObject::GetTrgPOS(INT idx, UINT* pos) {
  return Field(At(idx), pos, [](const AltWordInfo_X& r) { return r.target_pos; });
}
HRESULT AlternateWordsInfoObject::GetDictID(INT idx, UINT* dict_id) {
  return Field(At(idx), dict_id, [](const AltWordInfo_X& r) { return r.dict_id; });
}
HRESULT AlternateWordsInfoObject::GetDictWordLen(INT idx, UINT* dict_word_len) {
  return Field(At(idx), dict_word_len, [](const AltWordInfo_X& r) { return r.dict_word_len; });
}
HRESULT AlternateWordsInfoObject::GetEnabled(INT idx, LONG* enabled) {
  return Field(At(idx), enabled, [](const AltWordInfo_X& r) { return r.enabled ? 1 : 0; });
}

HRESULT AlternateWordsInfoObject::SimpleGenerateChosenInflection(
    BSTR, UINT, BSTR, UINT, UINT, INT idx, BSTR* result_trg_text, UINT* result_src_pos,
    UINT* result_trg_pos, UINT* result_dict_word_len, UINT* result_dict_id) {
  if (!result_trg_text || !result_src_pos || !result_trg_pos || !result_dict_word_len ||
      !result_dict_id) {
    return E_POINTER;
  }
  *result_trg_text = nullptr;
  const AltWordInfo_X* record = At(idx);
  if (!record) return E_INVALIDARG;
  *result_trg_text = AllocBstr(record->target_text);
  if (!*result_trg_text) return E_OUTOFMEMORY;
  *result_src_pos = record->source_pos;
  *result_trg_pos = record->target_pos;
  *result_dict_word_len = record->dict_word_len;
  *result_dict_id = record->dict_id;
  return S_OK;
}

HRESULT AlternateWordsInfoObject::FancyGenerateChosenInflection(
    BSTR src_sentence, INT src_word_start, INT src_word_end, VARIANT* shared_dict_id,
    VARIANT* shared_dict_word_len, VARIANT* src_start, VARIANT* src_length, VARIANT* src_pos,
    VARIANT* src_entry, INT idx, BSTR* translation_sentence, VARIANT* trg_start,
    VARIANT* trg_length, VARIANT* trg_pos, VARIANT* trg_entry) {
  const engine::WordArrayVariants arrays{
      shared_dict_id, shared_dict_word_len, src_start, src_length, src_pos, src_entry,
      trg_start,      trg_length,           trg_pos,   trg_entry};
  if (!translation_sentence) return E_POINTER;
  for (VARIANT* array : arrays) {
    if (!array) return E_POINTER;
  }
  return GuardComCall({}, [&] {
    std::u16string translation(BstrView(*translation_sentence));
    engine::WordAlignments words = engine::VariantArraysToRanges(arrays);
    engine::SpliceChosenWord(BstrView(src_sentence), src_word_start, src_word_end, translation,
                             words,
                             [&](BSTR source_word, UINT source_pos, BSTR target_word,
                                 UINT target_pos, UINT dict_word_len) {
                               engine::ChosenWord chosen;
                               ThrowIfFailed(SimpleGenerateChosenInflection(
                                   source_word, source_pos, target_word, target_pos, dict_word_len,
                                   idx, chosen.target_text.Receive(), &chosen.source_pos,
                                   &chosen.target_pos, &chosen.dict_word_len, &chosen.dict_id));
                               return chosen;
                             });
    engine::WriteBackChosenWord(translation, words, translation_sentence, arrays);
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::CheckWordMatches(BSTR src_word, UINT src_pos, BSTR trg_word, UINT,
                                                   UINT, LONG match_any_translation, LONG,
                                                   LONG* result) {
  if (!result) return E_POINTER;
  const AltWordInfo_X* first = At(0);
  *result = first && first->source_text == BstrView(src_word) && first->source_pos == src_pos &&
                    (match_any_translation != 0 || first->target_text == BstrView(trg_word))
                ? 1
                : 0;
  return S_OK;
}

HRESULT AlternateWordsInfoObject::LearnChoice(INT idx) {
  return At(idx) ? S_OK : E_INVALIDARG;
}

HRESULT AlternateWordsInfoObject::EnableAlternate(INT, LONG) {
  return E_NOTIMPL;
}

}  // namespace pellam::composite
