/*
 * Collects tokens up to each sentence end and writes them to the client's sink. Step fills a token
 * list, FlushSentence picks the fancy or the plain sink, then removes the sentence's records and
 * notes progress. The fancy path rebuilds the output and source texts while noting where each
 * token lies, turns the word annotations into ranges over these texts, and shifts the ranges when
 * line breaks change length. Both paths rely on the last token of the list being the sentence's
 * end, because the records are kept under it.
 */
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
  // A null sink or one with neither interface is accepted here; FlushSentence raises E_NOINTERFACE
  // when the first sentence is to be written.
  const ComPtr<IUnknown> sink_object(sink);
  if (sink_object) {
    sink_object.As(&plain_sink_);
    sink_object.As(&fancy_sink_);
  }
  if (progress == nullptr || FAILED(ComPtr<IUnknown>(progress).As(&progress_))) return;
  FLOAT seconds = 0;
  // The negated comparison also catches NaN, which `seconds < 0` would let through to the integer
  // conversion.
  if (FAILED(progress_->get_NotificationFrequency(&seconds)) || !(seconds >= 0.0f)) {
    progress_.reset();
    return;
  }
  // Fractions of a millisecond are dropped: 0.25 s gives 250, 0.0015 s gives 1. An infinite
  // frequency becomes the cap.
  interval_ms_ = static_cast<std::uint64_t>(
      std::min(std::trunc(static_cast<double>(seconds) * 1000.0), kLongestIntervalMs));
}

bool TerminalConsumerFromITranslationSink::Step() {
  std::vector<Token> tokens;
  tokens.reserve(100);
  for (;;) {
    const Token token = NextToken();
    // The token is added before its type is tested, so the end token is always the last of its
    // sentence. For a, end, tail, EOF the sink gets {a, end} and then {tail, EOF}; a list holding
    // nothing but EOF is not written.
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
    text_.clear();
    AppendTokenTexts(tokens, text_, nullptr);
    const Bstr data(text_);
    Raise(plain_sink_->WriteCharacters(data.Get()));
  }
  const Token end = tokens.back();
  // The records go only after the write, since WriteFancySentence reads them by the same end
  // token. When the write throws, they stay and the consumed count keeps its old value.
  if (sentences_ != nullptr) sentences_->Remove(end);
  if (annotations_ != nullptr) annotations_->Remove(SerialOf(end));
  characters_consumed_ = CharactersConsumed();
  NoteProgress();
}

void TerminalConsumerFromITranslationSink::NoteProgress() {
  if (!progress_) return;
  // The first sentence is reported at once, as no time is stored yet. With an interval of 500 and
  // a last report at 1000, a sentence at 1499 is passed over and one at 1500 is reported.
  if (last_notification_ && *last_notification_ + interval_ms_ > GetTickCount64()) return;
  if (FAILED(progress_->NoteBytesProcessed(characters_consumed_))) progress_.reset();
  // The clock is read again after the callback, so the time the client spends in it does not
  // shorten the next interval.
  last_notification_ = GetTickCount64();
}

void TerminalConsumerFromITranslationSink::AppendTokenTexts(const std::vector<Token>& tokens,
                                                            std::u16string& text,
                                                            Offsets* offsets) const {
  for (const Token token : tokens) {
    const std::u16string_view token_text = store_->Text(token);
    // The span must be taken before the text is appended, while the size is still the token's
    // start. "apple", " ", "red" give {0, 5}, {5, 1} and {6, 3}, in UTF-16 units.
    if (offsets != nullptr)
      offsets->Add(SerialOf(token), Span{static_cast<std::int32_t>(text.size()),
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
  // Parts are written with their own text and not looked up again, so a reference is resolved one
  // level deep.
  for (const Token part : parts) text += store_->Text(part);
}

void TerminalConsumerFromITranslationSink::AppendSourceText(Token token,
                                                            std::u16string& text) const {
  // Only region tokens have parts there: other tokens skip the look-up.
  std::vector<Token> parts;
  if (regions_ == nullptr || TypeOf(token) != token_type::kNoTranslate ||
      !regions_->GetParts(token, parts)) {
    AppendReferenceText(token, text);
    return;
  }
  // A region's parts can themselves stand for references, so each goes through the reference
  // look-up; a region holding "&" made from "&amp;" counts five characters for it.
  for (const Token part : parts) AppendReferenceText(part, text);
}

void TerminalConsumerFromITranslationSink::RestoreDeliveredLineBreaks(std::u16string&,
                                                                      engine::TextOffsetAdjuster&) {
}

void TerminalConsumerFromITranslationSink::Offsets::Sort() {
  // std::sort does not keep equal elements in order, so the order of addition breaks ties; Find's
  // lower_bound then lands on the earliest entry of a serial.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.serial != b.serial ? a.serial < b.serial : a.order < b.order;
  });
}

const TerminalConsumerFromITranslationSink::Span*
TerminalConsumerFromITranslationSink::Offsets::Find(Serial serial) const {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), serial,
                                      [](const Entry& a, Serial b) { return a.serial < b; });
  // The pointer leads into entries_ and holds only until the next Add, Sort or Clear.
  return found != entries_.end() && found->serial == serial ? &found->span : nullptr;
}

void TerminalConsumerFromITranslationSink::WriteFancySentence(const std::vector<Token>& tokens) {
  const Token end = tokens.back();
  text_.clear();
  output_offsets_.Clear();
  AppendTokenTexts(tokens, text_, &output_offsets_);
  output_offsets_.Sort();

  source_text_.clear();
  source_offsets_.Clear();
  // Without a sentence record the source text stays empty: the sentence is still written, with a
  // source length of 0 unless a subclass changes the text.
  if (sentences_ != nullptr && sentences_->GetParts(end, source_tokens_)) {
    for (const Token token : source_tokens_) {
      const auto start = static_cast<std::int32_t>(source_text_.size());
      AppendSourceText(token, source_text_);
      // The length is measured from the growth of the text, because a compound token is spelt out
      // longer or shorter than its own text.
      source_offsets_.Add(SerialOf(token),
                          Span{start, static_cast<std::int32_t>(source_text_.size()) - start});
    }
  }
  source_offsets_.Sort();

  // The words in the flat form of word records: one source and one target
  // range per entry, in entry order.
  entries_.clear();
  source_ranges_.clear();
  target_ranges_.clear();
  // The smallest range covering the tokens found; false when none is.
  const auto cover = [](const Offsets& offsets, const std::vector<Token>& words, WordRange& range) {
    bool found = false;
    std::int32_t first = 0;
    std::int32_t last = 0;
    for (const Token token : words) {
      const Span* span = offsets.Find(SerialOf(token));
      // Tokens that are not in the text are skipped, and gaps between found ones are covered:
      // spans {4, 3} and {13, 5} give start 4 and length 14.
      if (span == nullptr) continue;
      const std::int32_t end = span->start + span->length;
      first = found ? std::min(first, span->start) : span->start;
      last = found ? std::max(last, end) : end;
      found = true;
    }
    range.start = first;
    range.length = last - first;
    return found;
  };
  if (annotations_ != nullptr) {
    (void)annotations_->Read(SerialOf(end), [&](const std::vector<WordAnnotation>& words) {
      for (const WordAnnotation& word : words) {
        const auto entry = static_cast<std::int32_t>(entries_.size());
        WordRange source_range{0, 0, static_cast<std::int32_t>(word.source_part_of_speech), entry};
        // The result is ignored on purpose of the format: a word without a source place keeps the
        // empty range {0, 0}, while one without a target place is dropped below.
        cover(source_offsets_, word.source_tokens, source_range);
        WordRange target_range{0, 0, word.target_part_of_speech, entry};
        if (!cover(output_offsets_, word.target_tokens, target_range)) continue;
        // All three lists grow together, and only after the target check, so the entry index taken
        // above stays the position in each of them.
        source_ranges_.push_back(source_range);
        target_ranges_.push_back(target_range);
        const auto dictionary = static_cast<std::int16_t>(word.dictionary_id);
        entries_.push_back({dictionary == kNoDictionary16 ? engine::kNoDictionary : dictionary,
                            word.dictionary_word_length});
      }
    });
  }

  // The ranges were measured on texts with LF, so each adjuster shifts them as its text changes:
  // in "a\nb" the word b moves from 2 to 3 once LF becomes CR LF. This has to precede both the
  // filling of the arrays and the reading of source_text_.size().
  engine::TextOffsetAdjuster_WordRanges source_adjuster(&source_ranges_);
  RestoreDeliveredLineBreaks(source_text_, source_adjuster);
  engine::TextOffsetAdjuster_WordRanges target_adjuster(&target_ranges_);
  engine::NLToNativeNewlinesInPlace(text_, target_adjuster);

  std::array<Variant, engine::kWordArrayCount> arrays;
  engine::WordArrayVariants pointers;
  // The Variant objects keep ownership; the conversion fills them through these pointers, and they
  // live until WriteSentence has returned.
  for (std::size_t i = 0; i < arrays.size(); ++i) pointers[i] = arrays[i].get();
  engine::FlatRangesToVariantArrays(entries_, source_ranges_, target_ranges_, pointers);
  const Bstr output_text(text_);
  // The local reference holds the sink object for the length of the call, whatever happens to the
  // member meanwhile.
  const ComPtr<IFancyTranslationSink> sink = fancy_sink_;
  Raise(sink->WriteSentence(*arrays[0], *arrays[1], *arrays[2], *arrays[3], *arrays[4], *arrays[5],
                            *arrays[6], *arrays[7], *arrays[8], *arrays[9],
                            static_cast<LONG>(source_text_.size()), output_text.Get()));
}

}  // namespace pellam::chain
