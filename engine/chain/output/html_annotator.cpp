#include "engine/chain/output/html_annotator.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

bool EndsSentence(Token token) {
  switch (TypeOf(token)) {
    case token_type::kEOF:
    case token_type::kEndOfSentence:
    case token_type::kUserCancel:
    case token_type::kSkippedSent:
      return true;
    default:
      return false;
  }
}

// Whether `text` holds a letter or digit of a script below the CJK blocks
// (Latin, Greek, Cyrillic, ...): a name, a command or a number.
bool HoldsLatin(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return c < 0x2E80 && IsAlnum(c); });
}

// An end of input, a cancel or a skipped sentence: nothing of the sentence
// comes after it.
bool EndsInput(Token token) {
  return EndsSentence(token) && TypeOf(token) != token_type::kEndOfSentence;
}

bool BySerial(Token a, Token b) {
  return SerialOf(a) < SerialOf(b);
}

// `a` minus `b`, both sorted by serial, in place of `result`.
void Difference(const std::vector<Token>& a, const std::vector<Token>& b,
                std::vector<Token>& result) {
  result.clear();
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result), BySerial);
}

}  // namespace

void HTMLAnnotator::Places::Assign(const std::vector<Token>& recorded) {
  table_.clear();
  sorted_.clear();
  if (recorded.empty()) return;
  const auto [low, high] = std::minmax_element(recorded.begin(), recorded.end(),
                                               [](Token a, Token b) { return BySerial(a, b); });
  lowest_ = SerialOf(*low);
  const Serial span = SerialOf(*high) - lowest_ + 1;
  if (span <= kTableSpread * recorded.size()) {
    table_.assign(span, 0);
    for (std::size_t i = recorded.size(); i-- > 0;)
      table_[SerialOf(recorded[i]) - lowest_] = static_cast<std::uint32_t>(i + 1);
    return;
  }
  for (std::size_t i = 0; i < recorded.size(); ++i) sorted_.emplace_back(SerialOf(recorded[i]), i);
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<std::size_t> HTMLAnnotator::Places::Of(Token token) const {
  const Serial serial = SerialOf(token);
  if (!table_.empty()) {
    if (serial < lowest_ || serial - lowest_ >= table_.size() || table_[serial - lowest_] == 0)
      return std::nullopt;
    return table_[serial - lowest_] - 1;
  }
  const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), serial,
                                   [](const auto& entry, Serial s) { return entry.first < s; });
  if (at == sorted_.end() || at->first != serial) return std::nullopt;
  return at->second;
}

void HTMLAnnotator::Annotations::Assign(const std::vector<WordAnnotation>& words) {
  targets_.clear();
  for (const WordAnnotation& word : words) {
    const bool paired = word.target_tokens.size() == word.source_tokens.size();
    for (std::size_t i = 0; i < word.target_tokens.size(); ++i) {
      Token source = 0;
      if (!word.source_tokens.empty())
        source = paired ? word.source_tokens[i] : word.source_tokens.front();
      targets_.push_back({SerialOf(word.target_tokens[i]), source, !word.source_tokens.empty(),
                          word.written_as_source});
    }
  }
  // The words' tokens are mostly made in their order: sorted already.
  const auto by_serial = [](const Target& a, const Target& b) { return a.serial < b.serial; };
  if (!std::is_sorted(targets_.begin(), targets_.end(), by_serial))
    std::stable_sort(targets_.begin(), targets_.end(), by_serial);
}

bool HTMLAnnotator::Annotations::IsTarget(Token token) const {
  return std::binary_search(targets_.begin(), targets_.end(),
                            Target{SerialOf(token), 0, false, false},
                            [](const Target& a, const Target& b) { return a.serial < b.serial; });
}

bool HTMLAnnotator::Annotations::FindSource(Token token, Token& source, bool* as_source) const {
  const Serial serial = SerialOf(token);
  auto it = std::lower_bound(targets_.begin(), targets_.end(), serial,
                             [](const Target& a, Serial s) { return a.serial < s; });
  for (; it != targets_.end() && it->serial == serial; ++it) {
    if (!it->has_source) continue;
    source = it->source;
    if (as_source != nullptr) *as_source = it->as_source;
    return true;
  }
  return false;
}

HTMLAnnotator::HTMLAnnotator(Producer* upstream, const MarkupTags* tags, TokenAllocator* allocator,
                             TokenTextStore* store, const WordAnnotationStore* annotations,
                             MarkupStateStore* tracker)
    : Filter(upstream, allocator, store),
      tags_(tags),
      annotations_(annotations),
      tracker_(tracker) {}

void HTMLAnnotator::SetStartState(std::vector<Token> tokens) {
  current_state_ = std::move(tokens);
  current_key_.reset();
  if (!current_state_.empty() && !ParsesAsMarkup(current_state_.back())) current_state_.pop_back();
}

bool HTMLAnnotator::ParsesMarkupText(Token token, MarkupKind* kind) const {
  const std::u16string_view text = store_->Text(token);
  return !text.empty() && tags_->ParseMarkup(text, nullptr, kind);
}

Token HTMLAnnotator::Produce() {
  while (output_.empty()) Refill();
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

void HTMLAnnotator::Refill() {
  Token end;
  do {
    end = PullUpstream();
    pending_.push_back(end);
  } while (!EndsSentence(end));
  tracker_->TokensSinceSentenceEnd(end, recorded_);
  places_.Assign(recorded_);
  const bool annotated =
      annotations_ != nullptr &&
      annotations_->Read(SerialOf(end), [&](const std::vector<WordAnnotation>& words) {
        words_.Assign(words);
        ProcessSentence(end, words_);
      });
  if (!annotated && EndsInput(end)) {
    ProcessRemainder(end);
  }
  KeepMarkupBeforeLeadingSpace();
  AddUnemittedMarkup();
  // A preserved reference's character came through the translation, which
  // writes it: the reference itself would repeat it.
  std::copy_if(sentence_output_.begin(), sentence_output_.end(), std::back_inserter(output_),
               [&](Token token) { return !IsPreservedReference(token); });
  sentence_output_.clear();
  // Nothing asks about the tokens of a rebuilt sentence again.
  if (TypeOf(end) == token_type::kEndOfSentence) tracker_->ForgetBefore(end);
}

void HTMLAnnotator::KeepMarkupBeforeLeadingSpace() {
  // The earliest source place of the markup at or after each place of the
  // output, so that white space with no markup to move costs no walk of the
  // rest of the sentence; made again after each move.
  constexpr std::size_t kNowhere = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t>& earliest = earliest_;
  const auto find_earliest = [&] {
    earliest.assign(sentence_output_.size() + 1, kNowhere);
    for (std::size_t i = sentence_output_.size(); i-- > 0;) {
      const Token token = sentence_output_[i];
      const std::size_t place =
          ParsesAsMarkup(token) ? places_.Of(token).value_or(kNowhere) : kNowhere;
      earliest[i] = std::min(earliest[i + 1], place);
    }
  };
  // Without recorded markup in the output nothing moves.
  find_earliest();
  if (earliest.front() == kNowhere) return;
  for (auto space = sentence_output_.begin(); space != sentence_output_.end(); ++space) {
    if (ParsesAsMarkup(*space)) continue;
    const std::optional<std::size_t> found = places_.Of(*space);
    // The first translated word ends the leading white space.
    if (!found) break;
    if (earliest[static_cast<std::size_t>(space - sentence_output_.begin()) + 1] >= *found)
      continue;
    const auto earlier = [&](Token token) {
      if (!ParsesAsMarkup(token)) return false;
      const std::optional<std::size_t> at = places_.Of(token);
      return at && *at < *found;
    };
    std::vector<Token> moved;
    std::copy_if(space + 1, sentence_output_.end(), std::back_inserter(moved), earlier);
    sentence_output_.erase(std::remove_if(space + 1, sentence_output_.end(), earlier),
                           sentence_output_.end());
    space = sentence_output_.insert(space, moved.begin(), moved.end()) +
            static_cast<std::ptrdiff_t>(moved.size());
    find_earliest();
  }
}

bool HTMLAnnotator::IsPreservedReference(Token token) const {
  MarkupKind kind = MarkupKind::kStartTag;
  return TypeOf(token) == token_type::kStartTag && ParsesAsMarkup(token, &kind) &&
         kind == MarkupKind::kReference;
}

void HTMLAnnotator::ProcessSentence(Token end, const Annotations& annotations) {
  std::vector<Token>& leading = leading_;
  leading.clear();
  while (!pending_.empty() && !EndsSentence(pending_.front()) &&
         !ParsesAsMarkup(pending_.front()) && !annotations.IsTarget(pending_.front())) {
    leading.push_back(pending_.front());
    pending_.pop_front();
  }
  // Where each element is last needed among the sentence's tokens, and the
  // source token of each, and whether it is Latin text written as that
  // source (a token passed on untranslated is written as itself).
  chain_uses_.clear();
  sources_.clear();
  as_sources_.clear();
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Token source = pending_[i];
    if (ParsesAsMarkup(source) || EndsSentence(source)) {
      sources_.push_back(source);
      as_sources_.push_back(false);
      continue;
    }
    bool as_source = true;
    annotations.FindSource(source, source, &as_source);
    sources_.push_back(source);
    as_sources_.push_back(as_source && HoldsLatin(store_->Text(pending_[i])));
    MarkupStateStore::ChainKey key;
    if (!tracker_->GetOpenChainKey(source, key)) continue;
    if (!chain_uses_.empty() && chain_uses_.back().key == key) {
      chain_uses_.back().last = i;
    } else {
      chain_uses_.push_back({key, i});
    }
  }
  position_ = 0;
  bool first = true;
  for (; !pending_.empty(); ++position_) {
    const Token token = pending_.front();
    pending_.pop_front();
    if (ParsesAsMarkup(token)) continue;
    if (first && !leading.empty()) {
      // What stands before the first word keeps the markup the sentence
      // starts in.
      if (!recorded_.empty()) TransitionToChainAt(recorded_.front());
      for (const Token lead : leading) {
        // White space passed on untranslated keeps its own markup.
        TransitionToChainAt(lead);
        EmitToken(lead, lead);
      }
    }
    first = false;
    const Token source = sources_[position_];
    as_source_ = as_sources_[position_] != 0;
    TransitionToChainAt(source);
    as_source_ = false;
    EmitToken(token, source);
    if (SerialOf(token) == SerialOf(end)) break;
  }
  chain_uses_.clear();
}

void HTMLAnnotator::ProcessRemainder(Token end) {
  TransitionToChainAt(pending_.front());
  std::set<Serial> passed;
  for (; SerialOf(pending_.front()) != SerialOf(end); pending_.pop_front()) {
    const Token token = pending_.front();
    if (AlreadyEmitted(token)) continue;
    sentence_output_.push_back(token);
    passed.insert(SerialOf(token));
  }
  pending_.pop_front();
  if (current_key_.has_value()) current_state_ = tracker_->ChainOf(*current_key_);
  // Elements whose end tags were passed on are closed, and so are those the
  // input closed by them; the end of input closes the rest.
  const auto closed = std::erase_if(current_state_, [&](Token open) {
    Token closing;
    return (tracker_->GetTokenState(open, closing) || tracker_->GetImpliedCloser(open, closing)) &&
           passed.contains(SerialOf(closing));
  });
  if (closed != 0) current_key_.reset();
  TransitionToChainAt(end);
  sentence_output_.push_back(end);
}

void HTMLAnnotator::TransitionToChainAt(Token token) {
  MarkupStateStore::ChainKey key;
  if (!tracker_->GetOpenChainKey(token, key)) return;
  // Most tokens stand in the chain of the one before them.
  if (current_key_ == key) return;
  if (!current_key_.has_value()) {
    if (Transition(tracker_->ChainOf(key))) current_key_ = key;
    return;
  }
  // From one chain of the tracker to another only what lies below the chain
  // they share changes.
  std::vector<Token>& current = from_only_;
  std::vector<Token>& next = to_only_;
  const MarkupStateStore::ChainKey common =
      MarkupStateStore::Diverge(*current_key_, key, current, next);
  MakeOpenState(current);
  MakeOpenState(next);
  if (!Switch(current, next)) {
    current_key_ = key;
    return;
  }
  std::vector<Token> state = tracker_->ChainOf(common);
  state.insert(state.end(), next.begin(), next.end());
  MakeOpenState(state);
  current_state_ = std::move(state);
  current_key_.reset();
}

bool HTMLAnnotator::NeededLater(Token open) const {
  return std::any_of(chain_uses_.begin(), chain_uses_.end(), [&](const ChainUse& use) {
    return use.last > position_ && MarkupStateStore::Contains(use.key, open);
  });
}

void HTMLAnnotator::MakeOpenState(std::vector<Token>& tokens) const {
  tracker_->RemoveClosedPairs(tokens);
  if (!std::is_sorted(tokens.begin(), tokens.end(), BySerial))
    std::sort(tokens.begin(), tokens.end(), BySerial);
}

bool HTMLAnnotator::Transition(const std::vector<Token>& state) {
  std::vector<Token> current = current_state_;
  MakeOpenState(current);
  std::vector<Token> next = state;
  MakeOpenState(next);
  const bool keeps = Switch(current, next);
  current_state_ = keeps ? std::move(next) : state;
  current_key_.reset();
  return !keeps;
}

bool HTMLAnnotator::Switch(const std::vector<Token>& current, std::vector<Token>& next) {
  std::vector<Token>& to_close = to_close_;
  Difference(current, next, to_close);
  // An element whose words the engine moved apart stays open over the words
  // it wrote between them rather than being closed and opened again, when
  // what opens inside it nests there (comes after it in the source); Latin
  // text the engine passed through (a name, a command, a number) keeps its
  // own markup instead, outside the element as it stood, and the element is
  // rebuilt around its words on either side.
  bool keeps = false;
  std::vector<Token> kept;
  if (!as_source_) {
    std::copy_if(to_close.begin(), to_close.end(), std::back_inserter(kept),
                 [&](Token open) { return NeededLater(open); });
  }
  if (!kept.empty()) {
    // The elements under the innermost kept one stay open too.
    std::vector<Token> under;
    std::copy_if(current.begin(), current.end(), std::back_inserter(under),
                 [&](Token open) { return !BySerial(kept.back(), open); });
    std::vector<Token> to_open;
    Difference(next, current, to_open);
    if (to_open.empty() || BySerial(kept.back(), to_open.front())) {
      std::vector<Token> merged;
      std::set_union(next.begin(), next.end(), under.begin(), under.end(),
                     std::back_inserter(merged), BySerial);
      next = std::move(merged);
      Difference(current, next, to_close);
      keeps = true;
    }
  }
  // End tags of the source that this transition writes: an element the
  // input closed by one of them, without an end tag of its own, gets none.
  std::vector<Serial>& closers = closers_;
  closers.clear();
  for (const Token open : to_close) {
    Token end_tag;
    if (tracker_->GetTokenState(open, end_tag)) closers.push_back(SerialOf(end_tag));
  }
  for (auto it = to_close.rbegin(); it != to_close.rend(); ++it) {
    Token end_tag;
    if (tracker_->GetTokenState(*it, end_tag)) {
      EmitToken(end_tag, end_tag);
      continue;
    }
    if (tracker_->GetImpliedCloser(*it, end_tag) &&
        std::find(closers.begin(), closers.end(), SerialOf(end_tag)) != closers.end())
      continue;
    if (TypeOf(*it) == 0 || (MarkupTags::IsMarkupToken(*it) && tags_->IsEmpty(store_->Text(*it))))
      continue;
    const std::u16string text = tags_->EndTagFor(*it);
    if (text.empty()) continue;
    end_tag = allocator_->NewToken(token_type::kEndTag);
    store_->Set(end_tag, text);
    EmitToken(end_tag, end_tag);
  }
  std::vector<Token>& to_open = to_open_;
  Difference(next, current, to_open);
  for (const Token open : to_open) EmitToken(open, open);
  return keeps;
}

bool HTMLAnnotator::AlreadyEmitted(Token token) {
  const bool empty_markup = MarkupTags::IsMarkupToken(token) && tags_->IsEmpty(store_->Text(token));
  if (TypeOf(token) != 0 && !empty_markup) return false;
  return !emitted_.insert(SerialOf(token)).second;
}

void HTMLAnnotator::EmitToken(Token token, Token source) {
  // Text, nearly every token, is never written twice, and carries only what
  // is attached to its source: mostly nothing.
  if (TypeOf(token) != 0 && !MarkupTags::IsMarkupToken(token) &&
      !tracker_->GetAttachmentChain(source, attached_)) {
    sentence_output_.push_back(token);
    return;
  }
  if (AlreadyEmitted(token)) return;
  EmitAttachedMarkup(token, source);
  sentence_output_.push_back(token);
}

void HTMLAnnotator::EmitAttachedMarkup(Token token, Token source) {
  Token carrier = token;
  MarkupKind kind = MarkupKind::kReference;
  if (ParsesAsMarkup(token, &kind)) {
    MarkupStateStore::ChainKey chain = nullptr;
    Token end_tag;
    if (kind == MarkupKind::kEndTag && tracker_->GetOpenChainKey(token, chain) &&
        chain != nullptr && tracker_->GetTokenState(MarkupStateStore::InnermostOf(chain), end_tag))
      carrier = end_tag;
  } else {
    carrier = source;
  }
  std::vector<Token>& attached = attached_;
  if (!tracker_->GetAttachmentChain(carrier, attached)) return;
  // A chain comes out once, however many of its tokens carry it; markup of
  // it that a word carried already (an element around white space the
  // translation wrote as a word) is not written again.
  std::erase_if(attached, [&](Token t) {
    return !attached_emitted_.insert(SerialOf(t)).second ||
           std::any_of(sentence_output_.begin(), sentence_output_.end(),
                       [&](Token written) { return SerialOf(written) == SerialOf(t); });
  });
  if (attached.empty()) return;
  // White space that followed each piece of the markup in the source stays
  // after it (a line break of preformatted text between two empty elements
  // keeps its place between them): walking back from the carrier over the
  // source, each attached token learns how much white space stood between it
  // and the carrier, up to the first token that is neither.
  std::vector<std::size_t>& after = after_;
  after.assign(attached.size(), 0);
  std::size_t blank = 0;
  std::size_t reached = attached.size();
  tracker_->VisitBackFrom(carrier, [&](Token earlier) {
    if (IsBlankText(earlier)) {
      blank += store_->Text(earlier).size();
      return true;
    }
    const auto it = std::find_if(attached.begin(), attached.begin() + reached,
                                 [&](Token t) { return SerialOf(t) == SerialOf(earlier); });
    if (it == attached.begin() + reached) return false;
    const auto found = static_cast<std::size_t>(it - attached.begin());
    std::fill(after.begin() + static_cast<std::ptrdiff_t>(found),
              after.begin() + static_cast<std::ptrdiff_t>(reached), blank);
    reached = found;
    return true;
  });
  // Tokens the walk did not reach stood before all the white space it saw.
  std::fill(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(reached), blank);
  // Each is put, the last first, before so much of the white space the
  // translation wrote before the carrier: the one after it, and the white
  // space that stood between the two in the source.
  auto place = sentence_output_.end();
  for (std::size_t i = attached.size(); i-- > 0;) {
    std::size_t left = i + 1 < attached.size() ? after[i] - after[i + 1] : after[i];
    while (left > 0 && place != sentence_output_.begin() && IsBlankText(*(place - 1))) {
      const std::u16string text(store_->Text(*(place - 1)));
      if (text.size() > left) {
        // Cut the white space in two around the markup.
        const Token head = allocator_->NewToken(TypeOf(*(place - 1)));
        store_->Set(head, std::u16string_view(text).substr(0, text.size() - left));
        const Token tail = allocator_->NewToken(TypeOf(*(place - 1)));
        store_->Set(tail, std::u16string_view(text).substr(text.size() - left));
        *(place - 1) = head;
        place = sentence_output_.insert(place, tail);
        break;
      }
      left -= text.size();
      --place;
    }
    place = sentence_output_.insert(place, attached[i]);
  }
}

bool HTMLAnnotator::IsBlankText(Token token) const {
  if (ParsesAsMarkup(token)) return false;
  const std::u16string_view text = store_->Text(token);
  return !text.empty() && std::all_of(text.begin(), text.end(), IsSpace);
}

void HTMLAnnotator::AddUnemittedMarkup() {
  const std::vector<Token>& recorded = recorded_;
  std::vector<Token>& wanted = wanted_;
  wanted.clear();
  std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(wanted),
               [&](Token token) { return ParsesAsMarkup(token); });
  if (wanted.empty()) return;
  std::vector<Token>& present = present_;
  present.clear();
  std::copy_if(sentence_output_.begin(), sentence_output_.end(), std::back_inserter(present),
               [&](Token token) { return ParsesAsMarkup(token); });
  std::sort(wanted.begin(), wanted.end(), BySerial);
  std::sort(present.begin(), present.end(), BySerial);
  const auto is_text = [&](Token token) {
    if (ParsesAsMarkup(token)) return false;
    const std::u16string_view text = store_->Text(token);
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return !IsSpace(c); });
  };
  // Where each recorded token stands in the sentence's source.
  const auto recorded_between = [&](Token token, std::size_t from, std::size_t to) {
    const std::optional<std::size_t> found = places_.Of(token);
    return found && *found >= from && *found < to;
  };
  std::size_t front = 0;
  Difference(wanted, present, missing_);
  for (const Token missing : missing_) {
    const std::size_t at = places_.Of(missing).value();
    const auto before = recorded.begin() + static_cast<std::ptrdiff_t>(at);
    auto place = sentence_output_.begin() + static_cast<std::ptrdiff_t>(front);
    if (std::none_of(recorded.begin(), before, is_text)) {
      // Before the translation, after what stood before it in the source.
      while (place != sentence_output_.end() && recorded_between(*place, 0, at)) ++place;
      front = static_cast<std::size_t>(place - sentence_output_.begin()) + 1;
    } else {
      // After the translation, before what followed it in the source and
      // before the sentence's end.
      place = sentence_output_.end();
      while (place != sentence_output_.begin() &&
             (recorded_between(*(place - 1), at + 1, recorded.size()) ||
              (EndsSentence(*(place - 1)) && place == sentence_output_.end())))
        --place;
    }
    sentence_output_.insert(place, missing);
  }
}

}  // namespace pellam::chain
