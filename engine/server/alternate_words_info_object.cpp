#include "engine/server/alternate_words_info_object.h"

#include "engine/chain/words/word_alignment_arrays.h"
#include "engine/server/binding/cxx_engine_lock.h"
#include "platform/com/com_guard.h"
#include "platform/text/char_class.h"

namespace pellam::engine {

AlternateWordsInfoObject::AlternateWordsInfoObject(IDispatch* preferences, std::u16string sentence,
                                                   UINT word_start,
                                                   std::vector<AltWordInfo_X> alternates)
    : preferences_(preferences),
      sentence_(std::move(sentence)),
      word_start_(word_start),
      alternates_(std::move(alternates)) {}

ComPtr<IDispatch> AlternateWordsInfoObject::Generate(const AlternateWordRequest& request) {
  std::vector<AltWordInfo_X> alternates;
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

AltWordInfo_X& AlternateWordsInfoObject::At(INT idx) {
  if (idx < 0 || static_cast<std::size_t>(idx) >= alternates_.size()) {
    throw HresultException(E_INVALIDARG);
  }
  return alternates_[static_cast<std::size_t>(idx)];
}

template <typename T, typename Read>
HRESULT AlternateWordsInfoObject::Get(INT idx, T* out, Read read) {
  if (!out) return E_POINTER;
  return GuardComCall(E_FAIL, [&] {
    *out = read(At(idx));
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::get_count(UINT* count) {
  if (!count) return E_POINTER;
  *count = static_cast<UINT>(alternates_.size());
  return S_OK;
}

HRESULT AlternateWordsInfoObject::GetSrcText(INT idx, BSTR* text) {
  if (text) *text = nullptr;
  return Get(idx, text, [](const AltWordInfo_X& a) { return AllocBstr(a.source_text); });
}

HRESULT AlternateWordsInfoObject::GetTrgText(INT idx, BSTR* text) {
  if (text) *text = nullptr;
  return Get(idx, text, [](const AltWordInfo_X& a) { return AllocBstr(a.target_text); });
}

HRESULT AlternateWordsInfoObject::GetSrcPOS(INT idx, UINT* pos) {
  return Get(idx, pos, [](const AltWordInfo_X& a) { return a.source_pos; });
}

HRESULT AlternateWordsInfoObject::GetTrgPOS(INT idx, UINT* pos) {
  return Get(idx, pos, [](const AltWordInfo_X& a) { return a.target_pos; });
}

HRESULT AlternateWordsInfoObject::GetDictID(INT idx, UINT* dict_id) {
  return Get(idx, dict_id, [](const AltWordInfo_X& a) { return a.dict_id; });
}

HRESULT AlternateWordsInfoObject::GetDictWordLen(INT idx, UINT* dict_word_len) {
  return Get(idx, dict_word_len, [](const AltWordInfo_X& a) { return a.dict_word_len; });
}

HRESULT AlternateWordsInfoObject::GetEnabled(INT idx, LONG* enabled) {
  return Get(idx, enabled, [](const AltWordInfo_X& a) { return a.enabled ? 1 : 0; });
}

HRESULT AlternateWordsInfoObject::SimpleGenerateChosenInflection(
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
    if (!*result_trg_text) return E_OUTOFMEMORY;
    *result_src_pos = alternate.source_pos;
    *result_trg_pos = alternate.target_pos;
    *result_dict_word_len = alternate.dict_word_len;
    *result_dict_id = alternate.dict_id;
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::FancyGenerateChosenInflection(
    BSTR src_sentence, INT src_word_start, INT src_word_end, VARIANT* shared_dict_id,
    VARIANT* shared_dict_word_len, VARIANT* src_start, VARIANT* src_length, VARIANT* src_pos,
    VARIANT* src_entry, INT idx, BSTR* translation_sentence, VARIANT* trg_start,
    VARIANT* trg_length, VARIANT* trg_pos, VARIANT* trg_entry) {
  const WordArrayVariants arrays{
      shared_dict_id, shared_dict_word_len, src_start, src_length, src_pos, src_entry,
      trg_start,      trg_length,           trg_pos,   trg_entry};
  if (!translation_sentence) return E_POINTER;
  for (VARIANT* array : arrays) {
    if (!array) return E_POINTER;
  }
  return GuardComCall(E_FAIL, [&] {
    std::u16string translation(BstrView(*translation_sentence));
    WordAlignments words = VariantArraysToRanges(arrays);
    SysFreeString(*translation_sentence);
    *translation_sentence = nullptr;
    for (VARIANT* array : arrays) VariantClear(array);

    const auto start = static_cast<uint32_t>(src_word_start);
    WordAlignment* word = nullptr;
    for (WordAlignment& candidate : words) {
      for (const TextRange& range : candidate.source_ranges()) {
        const auto range_start = static_cast<uint32_t>(range.start);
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
    At(idx);
    // The client's word and the record's target range must lie inside their texts.
    const std::u16string_view source = BstrView(src_sentence);
    const TextRange old_target = word->target_ranges().front();
    if (src_word_start < 0 || src_word_end < src_word_start ||
        static_cast<std::size_t>(src_word_end) > source.size() || old_target.start < 0 ||
        old_target.length < 0 ||
        static_cast<std::size_t>(old_target.start) + static_cast<std::size_t>(old_target.length) >
            translation.size()) {
      throw HresultException(E_INVALIDARG);
    }
    const Bstr source_word(source.substr(static_cast<std::size_t>(src_word_start),
                                         static_cast<std::size_t>(src_word_end - src_word_start)));
    const Bstr old_word(std::u16string_view(translation)
                            .substr(static_cast<std::size_t>(old_target.start),
                                    static_cast<std::size_t>(old_target.length)));
    Bstr new_word;
    UINT new_src_pos = 0;
    UINT new_trg_pos = 0;
    UINT new_word_len = 0;
    UINT new_dict_id = 0;
    ThrowIfFailed(SimpleGenerateChosenInflection(
        source_word.Get(), static_cast<UINT>(word->GetSourcePOS()), old_word.Get(),
        static_cast<UINT>(word->GetTargetPOS()), static_cast<UINT>(word->GetDictWordLen()), idx,
        new_word.Receive(), &new_src_pos, &new_trg_pos, &new_word_len, &new_dict_id));

    const auto replaced = static_cast<int32_t>(new_word.Length());
    translation.replace(static_cast<std::size_t>(old_target.start),
                        static_cast<std::size_t>(old_target.length), new_word.view());
    word->target_ranges() = {{old_target.start, replaced}};
    word->SetSourcePOS(static_cast<int32_t>(new_src_pos));
    word->SetTargetPOS(static_cast<int32_t>(new_trg_pos));
    word->SetDictWordLen(static_cast<int32_t>(new_word_len));
    word->SetDictID(static_cast<int32_t>(new_dict_id));
    if (replaced != old_target.length) {
      const auto shift = static_cast<uint32_t>(replaced - old_target.length);
      for (WordAlignment& other : words) {
        for (TextRange& range : other.target_ranges()) {
          if (static_cast<uint32_t>(range.start) > static_cast<uint32_t>(old_target.start)) {
            range.start = static_cast<int32_t>(static_cast<uint32_t>(range.start) + shift);
          }
        }
      }
    }
    *translation_sentence = AllocBstr(translation);
    if (!*translation_sentence) return E_OUTOFMEMORY;
    RangesToVariantArrays(words, arrays);
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::CheckWordMatches(BSTR src_word, UINT, BSTR trg_word, UINT, UINT,
                                                   LONG match_any_translation,
                                                   LONG match_case_exactly, LONG* result) {
  if (!result) return E_POINTER;
  *result = 0;
  if (alternates_.empty()) return E_FAIL;
  const AltWordInfo_X& first = alternates_.front();
  const auto same = [match_case_exactly](std::u16string_view a, std::u16string_view b) {
    return a == b || (match_case_exactly == 0 && EqualsIgnoreCase(a, b));
  };
  if (!same(first.source_text, BstrView(src_word))) return S_OK;
  *result = match_any_translation != 0 || same(first.target_text, BstrView(trg_word)) ? 1 : 0;
  return S_OK;
}

HRESULT AlternateWordsInfoObject::LearnChoice(INT idx) {
  return GuardComCall(E_FAIL, [&] {
    At(idx);  // an index beyond the alternates would only clear what was learned
    CxXEngineLock guard(preferences_.Get());
    guard.LearnChoice(sentence_, static_cast<int32_t>(word_start_), idx);
    return S_OK;
  });
}

HRESULT AlternateWordsInfoObject::EnableAlternate(INT idx, LONG enabled) {
  return GuardComCall(E_FAIL, [&] {
    At(idx).enabled = enabled != 0;
    return S_OK;
  });
}

}  // namespace pellam::engine
