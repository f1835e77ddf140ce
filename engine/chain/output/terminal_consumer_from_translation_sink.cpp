#include "engine/chain/output/terminal_consumer_from_translation_sink.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/chain/words/word_alignment_arrays.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/sys/time.h"

namespace pellam::chain {
namespace {

using engine::SharedWordEntry;
using engine::WordRange;

// The 16-bit stand-in of the engine's "no dictionary" id.
constexpr std::int16_t kNoDictionary16 = 30003;
// Far beyond any interval a client means; keeps the conversion defined.
constexpr double kLongestIntervalMs = 1e12;

void Raise(HRESULT hr) {
  if (FAILED(hr)) throw HresultException(hr);
}

}  // namespace

TerminalConsumerFromITranslationSink::TerminalConsumerFromITranslationSink(IUnknown* sink,
                                                                           Producer* upstream,
                                                                           TokenTextStore* store,
                                                                           IUnknown* progress)
    : TerminalConsumer(upstream, store) {
  const ComPtr<IUnknown> sink_object(sink);
  if (sink_object) {
    sink_object.As(&plain_sink_);
    sink_object.As(&fancy_sink_);
  }
  if (progress == nullptr || FAILED(ComPtr<IUnknown>(progress).As(&progress_))) return;
  FLOAT seconds = 0;
  if (FAILED(progress_->get_NotificationFrequency(&seconds)) || !(seconds >= 0.0f)) {
    progress_.reset();
    return;
  }
  interval_ms_ = static_cast<std::uint64_t>(
      std::min(std::trunc(static_cast<double>(seconds) * 1000.0), kLongestIntervalMs));
}

bool TerminalConsumerFromITranslationSink::Step() {
  std::vector<Token> tokens;
  tokens.reserve(100);
  for (;;) {
    const Token token = NextToken();
    tokens.push_back(token);
    if (TypeOf(token) == token_type::kEndOfSentence) {
      FlushSentence(tokens);
      tokens.clear();
    } else if (TypeOf(token) == token_type::kEOF) {
      // What follows the last sentence end is the end of the document.
      if (tokens.size() > 1) FlushSentence(tokens);
      return false;
    }
  }
}

void TerminalConsumerFromITranslationSink::FlushSentence(const std::vector<Token>& tokens) {
  if (fancy_sink_) {
    WriteFancySentence(tokens);
  } else {
    if (!plain_sink_) throw HresultException(E_NOINTERFACE);
    // The buffer keeps its room from one sentence to the next.
    plain_text_.clear();
    AppendTokenTexts(tokens, plain_text_, nullptr);
    const Bstr data(plain_text_);
    Raise(plain_sink_->WriteCharacters(data.Get()));
  }
  const Token end = tokens.back();
  if (sentences_ != nullptr) sentences_->Remove(end);
  if (annotations_ != nullptr) annotations_->Remove(SerialOf(end));
  characters_consumed_ = CharactersConsumed();
  NoteProgress();
}

void TerminalConsumerFromITranslationSink::NoteProgress() {
  if (!progress_) return;
  if (last_notification_ && *last_notification_ + interval_ms_ > GetTickCount64()) return;
  if (FAILED(progress_->NoteBytesProcessed(characters_consumed_))) progress_.reset();
  last_notification_ = GetTickCount64();
}

void TerminalConsumerFromITranslationSink::AppendTokenTexts(const std::vector<Token>& tokens,
                                                            std::u16string& text,
                                                            OffsetMap* offsets) const {
  for (const Token token : tokens) {
    const std::u16string_view token_text = store_->Text(token);
    if (offsets != nullptr)
      offsets->try_emplace(SerialOf(token), Span{static_cast<std::int32_t>(text.size()),
                                                 static_cast<std::int32_t>(token_text.size())});
    text += token_text;
  }
}

void TerminalConsumerFromITranslationSink::AppendReferenceText(Token token,
                                                               std::u16string& text) const {
  std::vector<Token> parts;
  if (references_ == nullptr || !references_->GetParts(token, parts)) {
    text += store_->Text(token);
    return;
  }
  for (const Token part : parts) text += store_->Text(part);
}

void TerminalConsumerFromITranslationSink::AppendSourceText(Token token,
                                                            std::u16string& text) const {
  std::vector<Token> parts;
  if (regions_ == nullptr || !regions_->GetParts(token, parts)) {
    AppendReferenceText(token, text);
    return;
  }
  for (const Token part : parts) AppendReferenceText(part, text);
}

void TerminalConsumerFromITranslationSink::RestoreDeliveredLineBreaks(std::u16string&,
                                                                      engine::TextOffsetAdjuster&) {
}

void TerminalConsumerFromITranslationSink::WriteFancySentence(const std::vector<Token>& tokens) {
  const Token end = tokens.back();
  std::u16string output;
  output.reserve(1024);
  OffsetMap output_offsets;
  AppendTokenTexts(tokens, output, &output_offsets);

  std::u16string source;
  source.reserve(1024);
  OffsetMap source_offsets;
  std::vector<Token> source_tokens;
  if (sentences_ != nullptr && sentences_->GetParts(end, source_tokens)) {
    for (const Token token : source_tokens) {
      const auto start = static_cast<std::int32_t>(source.size());
      AppendSourceText(token, source);
      source_offsets.try_emplace(SerialOf(token),
                                 Span{start, static_cast<std::int32_t>(source.size()) - start});
    }
  }

  std::vector<SharedWordEntry> entries;
  std::vector<WordRange> source_ranges;
  std::vector<WordRange> target_ranges;
  entries.reserve(50);
  source_ranges.reserve(50);
  target_ranges.reserve(50);
  // The smallest range covering the tokens found in the map; false when none is.
  const auto cover = [](const OffsetMap& offsets, const std::vector<Token>& words,
                        WordRange& range) {
    bool found = false;
    std::int32_t first = 0;
    std::int32_t last = 0;
    for (const Token token : words) {
      const auto entry = offsets.find(SerialOf(token));
      if (entry == offsets.end()) continue;
      const std::int32_t end = entry->second.start + entry->second.length;
      first = found ? std::min(first, entry->second.start) : entry->second.start;
      last = found ? std::max(last, end) : end;
      found = true;
    }
    range.start = first;
    range.length = last - first;
    return found;
  };
  std::vector<WordAnnotation> annotations;
  if (annotations_ != nullptr && !annotations_->Find(SerialOf(end), annotations))
    annotations.clear();
  for (const WordAnnotation& word : annotations) {
    const auto entry = static_cast<std::int32_t>(entries.size());
    WordRange source_range{0, 0, static_cast<std::int32_t>(word.source_part_of_speech), entry};
    cover(source_offsets, word.source_tokens, source_range);
    WordRange target_range{0, 0, word.target_part_of_speech, entry};
    if (!cover(output_offsets, word.target_tokens, target_range)) continue;
    source_ranges.push_back(source_range);
    target_ranges.push_back(target_range);
    const auto dictionary = static_cast<std::int16_t>(word.dictionary_id);
    entries.push_back({dictionary == kNoDictionary16 ? engine::kNoDictionary : dictionary,
                       word.dictionary_word_length});
  }
  engine::WordAlignments words = engine::BuildWordAlignments(entries, source_ranges, target_ranges);

  engine::TextOffsetAdjuster_DictSourceInfo source_adjuster(&words, true);
  RestoreDeliveredLineBreaks(source, source_adjuster);
  engine::TextOffsetAdjuster_DictSourceInfo target_adjuster(&words, false);
  engine::NLToNativeNewlinesInPlace(output, target_adjuster);

  std::array<Variant, engine::kWordArrayCount> arrays;
  engine::WordArrayVariants pointers;
  for (std::size_t i = 0; i < arrays.size(); ++i) pointers[i] = arrays[i].get();
  engine::RangesToVariantArrays(words, pointers);
  const Bstr output_text(output);
  const ComPtr<IFancyTranslationSink> sink = fancy_sink_;
  Raise(sink->WriteSentence(*arrays[0], *arrays[1], *arrays[2], *arrays[3], *arrays[4], *arrays[5],
                            *arrays[6], *arrays[7], *arrays[8], *arrays[9],
                            static_cast<LONG>(source.size()), output_text.Get()));
}

}  // namespace pellam::chain
