/*
 * Stands between the output engine and the client's sink and rewrites each sentence so that its
 * word data refers to the client's source text and not to the pivot text. WriteSentence decodes
 * the word arrays, looks up the stored pivot sentence with the same index, strips its framing,
 * swaps in the input engine's source ranges, then encodes and forwards the result. It relies on
 * the output engine writing its sentences in the order in which the splitter sink stored them,
 * since a running index is the only link.
 */
#include "composite/dict_source_fixup_translation_sink.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"

namespace pellam::composite {
namespace {

using engine::WordAlignment;
using engine::WordAlignments;

// Ten encoded word arrays, owned.
struct EncodedWords {
  explicit EncodedWords(const WordAlignments& words) {
    engine::RangesToVariantArrays(words, pointers());
  }
  // The pointers aim into `values`, so they hold only while this object lives and stays in place.
  engine::WordArrayVariants pointers() {
    engine::WordArrayVariants out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[i].get();
    return out;
  }
  std::array<Variant, engine::kWordArrayCount> values;
};

// The range is half open: start 4 with length 3 covers 4, 5 and 6 but not 7, and length 0 covers
// nothing.
bool Covers(const engine::TextRange& range, std::uint32_t position) {
  const auto start = static_cast<std::uint32_t>(range.start);
  const auto length = static_cast<std::uint32_t>(range.length);
  return start <= position && position < start + length;
}

// The input word whose target covers `position`, or null.
const WordAlignment* InputWordAt(const WordAlignments& input_words, std::uint32_t position) {
  for (const WordAlignment& a : input_words) {
    for (const engine::TextRange& range : a.target_ranges()) {
      if (Covers(range, position)) return &a;
    }
  }
  return nullptr;
}

// Follows each output word back through the pivot. An output word whose source starts at 6 finds
// the input word with target start 5 and length 4, and takes over that word's source ranges. Only
// the first source range is looked up. A word without a match loses its source ranges, because
// they would point into the pivot text.
void TakeSourcesFromInput(WordAlignments& words, const WordAlignments& input_words) {
  for (WordAlignment& w : words) {
    if (!w.source_ranges().empty()) {
      const auto position = static_cast<std::uint32_t>(w.source_ranges().front().start);
      if (const WordAlignment* a = InputWordAt(input_words, position)) {
        w.source_ranges() = a->source_ranges();
        // The input word's code goes into the upper 16 bits and the output word's own stays in the
        // lower: 0x12 and 0x34 give 0x00120034. The masks keep a negative code from spilling into
        // the other half.
        const auto high = static_cast<std::uint32_t>(a->GetSourcePOS()) & 0xFFFFu;
        const auto low = static_cast<std::uint32_t>(w.GetSourcePOS()) & 0xFFFFu;
        w.SetSourcePOS(static_cast<std::int32_t>((high << 16) | low));
      } else {
        w.source_ranges().clear();
      }
    }
    w.SetDictID(engine::kNoDictionary);
  }
}

// Takes off the text the line ends the splitter sink framed its stored
// sentence with, which the output engine wrote back around its translation:
// they are none of the client's text. Target ranges keep covering the same
// characters; what they covered of the frame is left out.
void DropFraming(std::u16string& text, WordAlignments& words, bool before, bool after) {
  constexpr std::u16string_view kLineBreak = u"\r\n";
  std::size_t cut = 0;
  if (before && text.starts_with(kLineBreak)) cut = kLineBreak.size();
  std::size_t end = text.size();
  // Measuring from cut keeps one line break from being taken twice. For a text of just CR LF
  // framed on both sides, cut and end are both 2, the test 2 >= 4 fails and the text becomes
  // empty; otherwise end would fall below cut.
  if (after && end >= cut + kLineBreak.size() && text.ends_with(kLineBreak))
    end -= kLineBreak.size();
  if (cut == 0 && end == text.size()) return;
  text = text.substr(cut, end - cut);
  // A position of the text as written, in the text kept.
  const auto kept = [&](std::int64_t at) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(at, cut, end) - cut);
  };
  // With "Hola" framed on both sides, cut is 2 and end is 6. A range of start 0 and length 8
  // becomes start 0, length 4; one lying wholly in the closing frame, start 6 and length 2, stays
  // in the list as start 4, length 0.
  for (WordAlignment& w : words) {
    for (engine::TextRange& range : w.target_ranges()) {
      const std::int32_t start = kept(range.start);
      // Needs the old start, so it must come before range.start is replaced.
      range.length = kept(std::int64_t{range.start} + range.length) - start;
      range.start = start;
    }
  }
}

HRESULT CallWriteSentence(auto* sink, EncodedWords& encoded, LONG consumed,
                          std::u16string_view text, auto member) {
  Bstr bstr(text);
  auto& v = encoded.values;
  return (sink->*member)(*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6], *v[7], *v[8], *v[9],
                         consumed, bstr.Get());
}

}  // namespace

DictSourceFixupTranslationSink::DictSourceFixupTranslationSink(IDispatch* client_sink,
                                                               IDispatch* intermediate_sink,
                                                               ComPtr<SplitterSink> splitter_sink,
                                                               bool japanese_english_spanish)
    : splitter_sink_(std::move(splitter_sink)),
      japanese_english_spanish_(japanese_english_spanish) {
  // A query that fails leaves its pointer null, and WriteSentence chooses its path by which
  // pointers are set.
  if (client_sink) {
    ComPtr<IDispatch>(client_sink).As(&plain_sink_);
    ComPtr<IDispatch>(client_sink).As(&fancy_sink_);
  }
  if (intermediate_sink) ComPtr<IDispatch>(intermediate_sink).As(&intermediate_sink_);
}

HRESULT DictSourceFixupTranslationSink::WriteCharacters(BSTR data) {
  if (!plain_sink_) return E_NOTIMPL;
  return plain_sink_->WriteCharacters(data);
}

std::size_t DictSourceFixupTranslationSink::TakeSentenceIndex(bool advance) {
  std::lock_guard lock(mutex_);
  return advance ? sentence_index_++ : sentence_index_;
}

HRESULT DictSourceFixupTranslationSink::WriteSentence(VARIANT dict_ids, VARIANT dict_word_lengths,
                                                      VARIANT source_starts, VARIANT source_lengths,
                                                      VARIANT source_pos, VARIANT source_entries,
                                                      VARIANT target_starts, VARIANT target_lengths,
                                                      VARIANT target_pos, VARIANT target_entries,
                                                      LONG consumed, BSTR text) {
  return GuardComCall({}, [&] {
    if (!fancy_sink_ && !plain_sink_) return E_NOINTERFACE;
    WordAlignments words;
    if (fancy_sink_) {
      engine::WordArrayVariants arrays{
          &dict_ids,       &dict_word_lengths, &source_starts,  &source_lengths, &source_pos,
          &source_entries, &target_starts,     &target_lengths, &target_pos,     &target_entries};
      words = engine::VariantArraysToRanges(arrays);
    }
    const std::size_t index = TakeSentenceIndex(fancy_sink_ != nullptr);
    SplitterSink::Lookup stored = splitter_sink_->LookUp(index);

    std::u16string output(BstrView(text));
    // The frame goes first: the space appended below would hide the closing line break from
    // DropFraming.
    if (stored.sentence) DropFraming(output, words, stored.framed_before, stored.framed_after);
    // With 3 sentences stored, index 2 gets the space. It goes behind the text, so no target range
    // has to move.
    if (japanese_english_spanish_ && stored.count > 0 && index == stored.count - 1 &&
        !output.empty()) {
      output += u' ';
    }
    if (!fancy_sink_) return plain_sink_->WriteCharacters(Bstr(output).Get());

    // Without a stored sentence the words and the consumed count go on as the output engine gave
    // them.
    if (stored.sentence) {
      const SplitterSentence& input = *stored.sentence;
      if (intermediate_sink_) {
        WordAlignments intermediate = input.words;
        for (WordAlignment& a : intermediate) a.SetDictID(engine::kNoDictionary);
        EncodedWords encoded(intermediate);
        CallWriteSentence(intermediate_sink_.Get(), encoded, input.consumed, input.text,
                          &IIntermediateTranslationSink::WriteIntermediateSentence);
      }
      TakeSourcesFromInput(words, input.words);
      // The output engine read pivot text, so its own count does not fit the client's source; the
      // one stored with the input sentence replaces it.
      consumed = input.consumed;
    }
    EncodedWords encoded(words);
    return CallWriteSentence(fancy_sink_.Get(), encoded, consumed, output,
                             &IFancyTranslationSink::WriteSentence);
  });
}

}  // namespace pellam::composite
