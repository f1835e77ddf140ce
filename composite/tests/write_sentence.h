// Calls IFancyTranslationSink::WriteSentence (or a member of the same
// arguments) with word records encoded as the ten arrays, as an engine does.
#pragma once

#include <array>
#include <string_view>

#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace pellam::composite::testing {

// A word with one source and one target range.
inline engine::WordAlignment Word(engine::TextRange source, engine::TextRange target,
                                  int32_t dict_id = 7, int32_t source_pos = 0,
                                  int32_t target_pos = 0) {
  return engine::WordAlignment({source}, {target},
                               engine::WordAttributes{dict_id, 3, source_pos, target_pos});
}

template <typename Sink, typename Member>
HRESULT WriteWords(Sink* sink, Member member, const engine::WordAlignments& words, LONG consumed,
                   std::u16string_view text) {
  std::array<Variant, engine::kWordArrayCount> v;
  engine::WordArrayVariants pointers{};
  for (std::size_t i = 0; i < v.size(); ++i) pointers[i] = v[i].get();
  engine::RangesToVariantArrays(words, pointers);
  Bstr bstr(text);
  return (sink->*member)(*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6], *v[7], *v[8], *v[9],
                         consumed, bstr.Get());
}

template <typename Sink>
HRESULT WriteSentence(Sink* sink, const engine::WordAlignments& words, LONG consumed,
                      std::u16string_view text) {
  return WriteWords(sink, &IFancyTranslationSink::WriteSentence, words, consumed, text);
}

}  // namespace pellam::composite::testing
