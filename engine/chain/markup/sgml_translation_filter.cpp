#include "engine/chain/markup/sgml_translation_filter.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

// `value` within [0, limit].
std::size_t Clamp(std::int64_t value, std::size_t limit) {
  return value < 0 ? 0 : std::min(static_cast<std::size_t>(value), limit);
}

// Elements whose line breaks are part of their content.
constexpr std::u16string_view kPreformatted[] = {u"PRE", u"LISTING", u"XMP"};

}  // namespace

SGMLTranslationFilter::SGMLTranslationFilter(Producer* upstream, TokenAllocator* allocator,
                                             TokenTextStore* store,
                                             WordAnnotationStore* annotations,
                                             const MarkupTags* tags)
    : Filter(upstream, allocator, store), annotations_(annotations), tags_(tags) {}

Token SGMLTranslationFilter::Produce() {
  if (output_.empty()) {
    if (ahead_.empty()) ahead_.push_back(GatherForeseen());
    while (ahead_.size() <= sentences_ahead_ && TypeOf(ahead_.back().end) != token_type::kEOF)
      ahead_.push_back(GatherForeseen());
    const Sentence sentence = std::move(ahead_.front());
    ahead_.pop_front();
    Emit(sentence);
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

void SGMLTranslationFilter::Foresee(std::u16string_view) {}

void SGMLTranslationFilter::ForeseeMarkup(std::u16string_view) {}

void SGMLTranslationFilter::Discard(engine::WordAlignments) {}

bool SGMLTranslationFilter::WrittenAsSource(std::u16string_view source,
                                            std::u16string_view target) const {
  // White space may have been written as other white space (a line break as
  // a space).
  return std::equal(source.begin(), source.end(), target.begin(), target.end(),
                    [](char16_t a, char16_t b) { return a == b || (IsSpace(a) && IsSpace(b)); });
}

SGMLTranslationFilter::Sentence SGMLTranslationFilter::GatherForeseen() {
  Sentence sentence = GatherSentence();
  for (const Piece& piece : sentence.pieces) {
    if (!piece.text.empty()) Foresee(piece.text);
  }
  return sentence;
}

void SGMLTranslationFilter::Emit(const Sentence& sentence) {
  // Lists of a few tokens, often none: pushed one by one, they cost less
  // than a range inserted into the queue.
  const auto append = [this](const std::vector<Token>& tokens) {
    for (const Token token : tokens) output_.push_back(token);
  };
  append(sentence.leading);
  std::vector<WordAnnotation> annotations;
  for (const Piece& piece : sentence.pieces) {
    if (piece.text.empty()) {
      append(piece.tokens);
      continue;
    }
    std::u16string translation;
    engine::WordAlignments words;
    Translate(piece.text, translation, words);
    BuildOutputTokens(piece, translation, words, annotations);
    Discard(std::move(words));
  }
  append(sentence.inner_regions);
  append(sentence.trailing);
  output_.push_back(sentence.end);
  annotations_->Store(SerialOf(sentence.end), std::move(annotations));
}

void SGMLTranslationFilter::SetStateStore(const MarkupStateStore* tracker) {
  tracker_ = tracker;
  preformatted_.clear();
}

bool SGMLTranslationFilter::IsPreformatted(Token token) const {
  MarkupStateStore::ChainKey key = nullptr;
  if (tracker_ == nullptr || TypeOf(token) == token_type::kNoTranslate ||
      !tracker_->GetOpenChainKey(token, key))
    return false;
  // A chain is preformatted when its innermost element is or the chain around
  // it is: each chain is looked at once.
  std::vector<MarkupStateStore::ChainKey> unknown;
  bool inside = false;
  for (; key != nullptr; key = MarkupStateStore::EnclosingOf(key)) {
    if (const auto found = preformatted_.find(key); found != preformatted_.end()) {
      inside = found->second;
      break;
    }
    unknown.push_back(key);
  }
  for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
    const Token element = MarkupStateStore::InnermostOf(*it);
    const std::u16string_view markup = store_->Text(element);
    inside =
        inside ||
        (MarkupTags::IsMarkupToken(element) &&
         std::any_of(std::begin(kPreformatted), std::end(kPreformatted),
                     [&](std::u16string_view name) { return tags_->IsElement(markup, name); }));
    preformatted_.emplace(*it, inside);
  }
  return inside;
}

SGMLTranslationFilter::Sentence SGMLTranslationFilter::GatherSentence() {
  Sentence sentence;
  // A no-translate region, or a token whose text is only white space, stays
  // in place.
  std::vector<Item>& items = items_;
  items.clear();
  for (;;) {
    const Token token = PullUpstream();
    const TokenType type = TypeOf(token);
    if (type == token_type::kEOF || type == token_type::kEndOfSentence) {
      sentence.end = token;
      break;
    }
    if (type == token_type::kNoTranslate) {
      items.push_back({token, {}, true});
      continue;
    }
    const char16_t* text;
    std::size_t length;
    if (!store_->GetWithLength(token, text, length)) continue;
    const std::u16string_view view(text, length);
    if (MarkupTags::IsMarkupToken(token) && tags_->ParseMarkup(view, nullptr, nullptr)) {
      ForeseeMarkup(view);
      continue;
    }
    items.push_back({token, view, std::all_of(view.begin(), view.end(), IsSpace)});
  }
  // Each list is made once, at its size.
  const auto tokens_of = [&](std::size_t from, std::size_t to, std::vector<Token>& out) {
    out.reserve(to - from);
    for (std::size_t i = from; i != to; ++i) out.push_back(items[i].token);
  };
  const auto stays = [](const Item& item) { return item.stays; };
  const auto first =
      static_cast<std::size_t>(std::find_if_not(items.begin(), items.end(), stays) - items.begin());
  if (first == items.size()) {
    tokens_of(0, items.size(), sentence.leading);
    return sentence;
  }
  const auto last = static_cast<std::size_t>(
      std::find_if_not(items.rbegin(), items.rend(), stays).base() - items.begin());
  tokens_of(0, first, sentence.leading);
  tokens_of(last, items.size(), sentence.trailing);
  // The text between is translated in pieces cut at the white space of
  // preformatted elements, which stays in place as pieces of its own. The
  // no-translate regions between are no part of the text: a run of white
  // space goes on across them.
  std::vector<char>& kept = kept_;
  kept.assign(items.size(), false);
  std::size_t text_size = 0;
  for (std::size_t i = first; i < last;) {
    if (!items[i].stays) {
      text_size += items[i].text.size();
      ++i;
      continue;
    }
    std::size_t end = i;
    Token run_start = kNoToken;
    std::size_t run_size = 0;
    char16_t run_front = 0;
    for (; end < last && items[end].stays; ++end) {
      if (TypeOf(items[end].token) == token_type::kNoTranslate) continue;
      if (run_start == kNoToken) run_start = items[end].token;
      if (run_size == 0 && !items[end].text.empty()) run_front = items[end].text.front();
      run_size += items[end].text.size();
    }
    text_size += run_size;
    // An engine may write white space its own way: in preformatted text
    // anything but a single space between words stays as it is.
    const bool single_space = run_size == 1 && run_front == u' ';
    if (run_start != kNoToken && !single_space && IsPreformatted(run_start))
      std::fill(kept.begin() + i, kept.begin() + end, true);
    i = end;
  }
  bool previous_kept = false;
  for (std::size_t i = first; i != last; ++i) {
    const Item& item = items[i];
    if (TypeOf(item.token) == token_type::kNoTranslate) {
      sentence.inner_regions.push_back(item.token);
      continue;
    }
    if (sentence.pieces.empty() || kept[i] != previous_kept) {
      // Room for the rest of the sentence, which usually is one piece.
      Piece& piece = sentence.pieces.emplace_back();
      piece.tokens.reserve(last - i);
      if (!kept[i]) {
        piece.text.reserve(text_size);
        piece.ends.reserve(last - i);
      }
    }
    previous_kept = kept[i];
    Piece& piece = sentence.pieces.back();
    piece.tokens.push_back(item.token);
    if (!kept[i]) {
      // Most tokens are one character: pushed, it costs no call.
      if (item.text.size() == 1) {
        piece.text.push_back(item.text.front());
      } else {
        piece.text += item.text;
      }
      piece.ends.push_back(piece.text.size());
    }
  }
  return sentence;
}

void SGMLTranslationFilter::SelectTokensInRange(const Piece& piece,
                                                const std::vector<std::size_t>& ends,
                                                std::size_t start, std::size_t length,
                                                std::vector<Token>& selected) {
  const std::size_t end = start + length;
  // The ends ascend: tokens ending before the range are skipped by halves,
  // and the walk stops at the first token starting at or past its end.
  auto at =
      static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), start) - ends.begin());
  for (; at < piece.tokens.size(); ++at) {
    const std::size_t offset = at == 0 ? 0 : ends[at - 1];
    if (offset >= end) break;
    const std::size_t size = ends[at] - offset;
    if (size == 0 ? offset >= start : ends[at] > start) selected.push_back(piece.tokens[at]);
  }
}

Token SGMLTranslationFilter::MakeWordToken(std::u16string_view text) {
  const Token token = allocator_->NewToken(token_type::kWord);
  store_->Set(token, text);
  return token;
}

bool SGMLTranslationFilter::MarkupChangesWithin(const std::vector<Token>& sources) {
  if (tracker_ == nullptr || sources.size() < 2) return false;
  // A token the tracker did not record stands in the empty chain.
  const auto chain_at = [this](Token token) {
    MarkupStateStore::ChainKey key = nullptr;
    return tracker_->GetOpenChainKey(token, key) ? key : nullptr;
  };
  const MarkupStateStore::ChainKey first = chain_at(sources.front());
  std::vector<Token>& first_only = first_only_;
  std::vector<Token>& only = only_;
  std::vector<Token>& attached = attached_;
  bool changes = false;
  for (auto it = sources.begin() + 1; it != sources.end(); ++it) {
    if (store_->Text(*it).empty()) return false;
    if (changes) continue;
    if (tracker_->GetAttachmentChain(*it, attached)) {
      changes = true;
      continue;
    }
    // Below the chain both share, the elements must be the same (as they
    // are when the chains are one).
    const MarkupStateStore::ChainKey chain = chain_at(*it);
    if (chain == first) continue;
    MarkupStateStore::Diverge(first, chain, first_only, only);
    if (!std::equal(only.begin(), only.end(), first_only.begin(), first_only.end(),
                    [](Token a, Token b) { return SerialOf(a) == SerialOf(b); }))
      changes = true;
  }
  return changes && !store_->Text(sources.front()).empty();
}

void SGMLTranslationFilter::BuildOutputTokens(const Piece& piece, std::u16string_view translation,
                                              const engine::WordAlignments& words,
                                              std::vector<WordAnnotation>& annotations) {
  const std::vector<std::size_t>& ends = piece.ends;
  // Each word is written into one of the kept words, whose lists keep their
  // room (or got it from words the annotation store let go of): a word costs
  // no allocation of its own.
  std::vector<WordAnnotation>& built = built_;
  while (built.size() < words.size()) built.push_back(annotations_->TakeWord());
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::vector<Token>& selected = built[w].source_tokens;
    selected.clear();
    built[w].target_tokens.clear();
    for (const engine::TextRange& range : words[w].source_ranges()) {
      if (range.start < 0 || range.length <= 0) continue;
      SelectTokensInRange(piece, ends, static_cast<std::size_t>(range.start),
                          static_cast<std::size_t>(range.length), selected);
    }
  }
  // A word the engine wrote as its source text, whose source tokens stand
  // in different markup (white space on both sides of an end tag, a word
  // with a tag inside it), gets one target token per source token, so that
  // each part comes out in its own markup.
  const auto split_as_source = [&](std::size_t w, std::u16string_view text) {
    if (words[w].target_ranges().size() != 1 || !MarkupChangesWithin(built[w].source_tokens))
      return false;
    std::u16string source_text;
    for (const Token token : built[w].source_tokens) source_text += store_->Text(token);
    return WrittenAsSource(source_text, text);
  };

  std::vector<Insertion>& insertions = insertions_;
  insertions.clear();
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (const engine::TextRange& range : words[w].target_ranges()) {
      const std::size_t start = Clamp(range.start, translation.size());
      const std::int64_t end = std::int64_t{range.start} + std::max(range.length, 0);
      insertions.push_back(
          {start, std::max(start, Clamp(end, translation.size())), w, insertions.size()});
    }
  }
  // By start, ranges with one start in the order the words gave them.
  std::sort(insertions.begin(), insertions.end(), [](const Insertion& a, const Insertion& b) {
    return a.start != b.start ? a.start < b.start : a.order < b.order;
  });

  // Each range keeps only what no earlier range covered, so the emitted
  // text never goes backwards or repeats.
  std::size_t position = 0;
  for (const Insertion& insertion : insertions) {
    const std::size_t start = std::max(insertion.start, position);
    if (insertion.end <= start) continue;
    if (start > position)
      output_.push_back(MakeWordToken(translation.substr(position, start - position)));
    const std::u16string_view text = translation.substr(start, insertion.end - start);
    if (start == insertion.start && split_as_source(insertion.word, text)) {
      std::size_t offset = 0;
      for (const Token source : built[insertion.word].source_tokens) {
        const std::size_t size = store_->Text(source).size();
        const Token token = MakeWordToken(text.substr(offset, size));
        offset += size;
        output_.push_back(token);
        built[insertion.word].target_tokens.push_back(token);
      }
    } else {
      const Token token = MakeWordToken(text);
      output_.push_back(token);
      built[insertion.word].target_tokens.push_back(token);
    }
    position = insertion.end;
  }
  if (position < translation.size()) output_.push_back(MakeWordToken(translation.substr(position)));

  // Room for the words at once, doubled as a sentence's pieces need more.
  if (const std::size_t needed = annotations.size() + words.size(); needed > annotations.capacity())
    annotations.reserve(std::max(needed, 2 * annotations.capacity()));
  // Whether a word is its one target range written as the text of its source
  // tokens, white space aside.
  const auto passed_through = [&](std::size_t w) {
    if (words[w].target_ranges().size() != 1) return false;
    const engine::TextRange range = words[w].target_ranges()[0];
    const std::size_t start = Clamp(range.start, translation.size());
    const std::size_t end = Clamp(std::int64_t{range.start} + range.length, translation.size());
    std::u16string& source_text = source_text_;
    source_text.clear();
    for (const Token token : built[w].source_tokens) source_text += store_->Text(token);
    return SGMLTranslationFilter::WrittenAsSource(source_text,
                                                  translation.substr(start, end - start));
  };
  // A word without source tokens stays kept, for the next piece.
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (built[w].source_tokens.empty()) continue;
    const engine::WordAlignment& word = words[w];
    built[w].written_as_source = passed_through(w);
    WordAnnotation& annotation = annotations.emplace_back(std::move(built[w]));
    annotation.dictionary_id = static_cast<std::uint16_t>(word.GetDictID());
    annotation.target_part_of_speech = static_cast<std::uint16_t>(word.GetTargetPOS());
    annotation.dictionary_word_length = static_cast<std::uint16_t>(word.GetDictWordLen());
    annotation.source_part_of_speech = static_cast<std::uint32_t>(word.GetSourcePOS());
    built[w] = annotations_->TakeWord();
  }
}

}  // namespace pellam::chain
