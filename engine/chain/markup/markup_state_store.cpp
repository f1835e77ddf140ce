/*
 * Remembers which elements were open around each recorded token and pairs start tags with end
 * tags. Elements are Records linked to the one they were opened in, so tokens in the same place
 * share one chain. Add appends to history_ and opens a Record for a start tag, or has HandleEndTag
 * find the element to close, attach markup that enclosed nothing and move current_ outward. The
 * queries find a token's latest entry by serial through latest_. Positions are absolute, so
 * ForgetBefore can drop the oldest entries without renumbering the rest.
 */
#include "engine/chain/markup/markup_state_store.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "platform/text/char_class.h"

namespace pellam::chain {
namespace {

// Whether a record ends the walk back of AttachEmptyMarkup: a sentence end
// or text.
bool EndsEmptyMarkupWalk(Token token) {
  const TokenType type = TypeOf(token);
  return type == token_type::kEndOfSentence ||
         (IsTextTokenType(type) && type != token_type::kNewline && type != token_type::kSpace &&
          type != token_type::kTab);
}

}  // namespace

MarkupStateStore::MarkupStateStore(const MarkupTags* tags, TokenTextStore* store,
                                   TokenAllocator* allocator)
    : tags_(tags), store_(store), allocator_(allocator) {}

std::u16string_view MarkupStateStore::TextOf(Token token) const {
  return store_ != nullptr ? store_->Text(token) : std::u16string_view();
}

bool MarkupStateStore::KindOf(Token token, MarkupKind& kind) const {
  if (!MarkupTags::IsMarkupToken(token)) return false;
  const std::u16string_view text = TextOf(token);
  // `kind` may be left unset when this returns false, so callers test the result first.
  return !text.empty() && tags_->ParseMarkup(text, nullptr, &kind);
}

bool MarkupStateStore::IsOpeningStartTag(Token token) const {
  MarkupKind kind;
  return KindOf(token, kind) && kind == MarkupKind::kStartTag && !tags_->IsEmpty(TextOf(token));
}

bool MarkupStateStore::IsStructural(Token token) const {
  if (TypeOf(token) == 0 || IsOpeningStartTag(token)) return true;
  return MarkupTags::IsMarkupToken(token) && !TextOf(token).empty() &&
         tags_->IsEmpty(TextOf(token));
}

bool MarkupStateStore::IsBlank(Token token) const {
  switch (TypeOf(token)) {
    case token_type::kNewline:
    case token_type::kSpace:
    case token_type::kTab:
      return true;
    case token_type::kWord: {
      const std::u16string_view text = TextOf(token);
      // An empty word is not blank, so it can carry attached markup.
      return !text.empty() && std::all_of(text.begin(), text.end(), IsSpace);
    }
    default:
      return false;
  }
}

const MarkupStateStore::Record* MarkupStateStore::Open(Token token) {
  // A deque keeps earlier Records in place as it grows, which the links between them and every
  // ChainKey need. Moving current_ is left to the caller.
  elements_.push_back({token, current_, current_ != nullptr ? current_->depth + 1 : 1});
  return &elements_.back();
}

bool MarkupStateStore::MayAttachAgain(Token token) const {
  // A walk attaches a structural record to what follows it, which never
  // changes, and an opening start tag's end tag to what follows that: only
  // an end tag that may still come is left to do.
  Token closer;
  return IsOpeningStartTag(token) && !GetTokenState(token, closer) &&
         !GetImpliedCloser(token, closer);
}

void MarkupStateStore::Append(Token token, const Record* opened) {
  // Positions are kept in 32 bits: a document of more records fails.
  const std::size_t added = forgotten_ + history_.size();
  if (added >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("too many markup records for one document");
  // The high bits of the serial pick the page, the low 12 the slot: serial 5000 is page 1, slot
  // 904. A new page starts as all zeros, which means no entry.
  const std::size_t page = SerialOf(token) >> kPageBits;
  if (page >= latest_.size()) latest_.resize(page + 1);
  if (!latest_[page]) {
    latest_[page] = std::make_unique<LatestPage>();
    if (page < released_pages_) revived_.push_back(page);
  }
  history_.push_back({token, current_, opened});
  (*latest_[page])[SerialOf(token) & ((1u << kPageBits) - 1)] =
      static_cast<std::uint32_t>(added + 1);
  if (EndsEmptyMarkupWalk(token)) {
    unwalked_.clear();
  } else {
    unwalked_.push_back(added);
  }
}

void MarkupStateStore::Add(Token token) {
  // Pending markup is passed on first, as the new token may itself become pending. With two empty
  // tags and a word, the first tag is attached to the second and the second to the word. Type 0 in
  // pending_ means that nothing waits.
  if (TypeOf(pending_) != 0 && !IsBlank(token)) {
    Attach(SerialOf(token), pending_);
    pending_ = MakeToken(0, SerialOf(pending_));
  }
  MarkupKind kind{};
  const bool markup = MarkupTags::IsMarkupToken(token) && KindOf(token, kind);
  // Empty markup (a reference, a comment, an element closed by "/>" or by
  // the scheme) encloses nothing: the text after it stays where it was.
  const bool empty = markup && kind != MarkupKind::kEndTag && tags_->IsEmpty(TextOf(token));
  if (TypeOf(token) == 0 || (markup && kind == MarkupKind::kStartTag && !empty)) {
    const Record* opened = Open(token);
    // Appended before current_ moves, so that a start tag is not part of its own open chain.
    Append(token, opened);
    current_ = opened;
  } else if (markup && kind == MarkupKind::kEndTag) {
    HandleEndTag(token);
  } else if (empty) {
    // It goes with the next non-blank token, as markup that enclosed no
    // text does.
    Append(token);
    pending_ = token;
  } else {
    Append(token);
  }
}

void MarkupStateStore::HandleEndTag(Token end_tag) {
  const std::u16string_view end_text = TextOf(end_tag);
  for (const Record* record = current_; record != nullptr; record = record->enclosing) {
    const std::u16string_view text = TextOf(record->token);
    if (tags_->IsMatchingEndTag(text, end_text)) {
      // Appended while its element is still open, so the end tag's chain includes that element.
      // AttachEmptyMarkup needs the end tag as the last record and its pair in end_tags_, so both
      // come before it.
      Append(end_tag);
      end_tags_.emplace(SerialOf(record->token), end_tag);
      AttachEmptyMarkup(record);
      CloseUpTo(record, end_tag);
      return;
    }
    // An end tag never reaches past an element its own must stand in.
    if (tags_->IsRequiredContainer(text, end_text)) break;
  }
  // An end tag that closes nothing encloses nothing either: it goes with the
  // next non-blank token, so that it stays where it stood.
  Append(end_tag);
  pending_ = end_tag;
}

bool MarkupStateStore::StaysOpenPast(Token inner, std::u16string_view end_text) const {
  const std::u16string_view text = TextOf(inner);
  return tags_->FindTagEntry(text) != nullptr && !tags_->IsBreaking(text) &&
         tags_->CanContain(text, end_text);
}

void MarkupStateStore::CloseUpTo(const Record* closed, Token end_tag) {
  // The elements opened inside the closed one end with it, but inline ones
  // that may contain it: those were misnested, and go on outside it.
  const std::u16string_view end_text = TextOf(end_tag);
  std::vector<Token> going_on;
  // `closed` must be on the chain of current_, where HandleEndTag found it. The walk runs from the
  // innermost element outward, so going_on is read backwards below to keep the nesting.
  for (const Record* record = current_; record != closed; record = record->enclosing) {
    if (StaysOpenPast(record->token, end_text)) {
      going_on.push_back(record->token);
    } else {
      implied_closers_.emplace(SerialOf(record->token), end_tag);
    }
  }
  current_ = closed->enclosing;
  for (auto it = going_on.rbegin(); it != going_on.rend(); ++it) {
    // The token gets a second Record outside the closed element, while entries recorded earlier
    // keep the old one and their old chain. If an outermost b closes around an i that goes on, i
    // is opened again at depth 1.
    current_ = Open(*it);
  }
}

void MarkupStateStore::AttachToNext(History::const_iterator at) {
  const auto next = std::find_if(std::next(at), history_.cend(),
                                 [this](const Entry& entry) { return !IsBlank(entry.token); });
  if (next != history_.cend()) {
    Attach(SerialOf(next->token), at->token);
  } else {
    pending_ = at->token;
  }
}

void MarkupStateStore::AttachEmptyMarkup(const Record* start) {
  // The end tag that matched `start` is the last record; walk back from the
  // one before it to `start`, or to the last text or sentence end, over the
  // records a walk may still have to look at.
  const std::size_t end_tag = unwalked_.back();
  std::size_t lowest = unwalked_.size() - 1;
  while (lowest > 0) {
    const auto it = At(unwalked_[--lowest]);
    if (IsStructural(it->token)) {
      // For an empty b before a word, the start tag is attached to its end tag; the end tag has
      // nothing after it yet, so it becomes pending and later goes to the word. The word's
      // attachment chain is then start tag, end tag.
      AttachToNext(it);
      Token end;
      if (IsOpeningStartTag(it->token) && GetTokenState(it->token, end)) {
        if (const auto found = FindLatest(end); found != history_.cend()) AttachToNext(found);
      }
    }
    // An element opened again by CloseUpTo has a Record that no entry names, so the walk for its
    // end tag runs on to the oldest entry listed.
    if (it->opened == start) break;
  }
  // Drops in place the walked entries that can gain nothing more; those below `lowest` were not
  // reached and stay. The end tag is put back as the last one.
  std::size_t kept = lowest;
  for (std::size_t i = lowest; i + 1 < unwalked_.size(); ++i) {
    if (MayAttachAgain(At(unwalked_[i])->token)) unwalked_[kept++] = unwalked_[i];
  }
  unwalked_[kept++] = end_tag;
  unwalked_.resize(kept);
}

MarkupStateStore::ChainKey MarkupStateStore::Diverge(ChainKey from, ChainKey to,
                                                     std::vector<Token>& from_only,
                                                     std::vector<Token>& to_only) {
  from_only.clear();
  to_only.clear();
  const auto depth = [](ChainKey key) { return key != nullptr ? key->depth : 0; };
  while (from != to) {
    // Steps out of the deeper chain, so the two meet at the first shared Record or at null, whose
    // depth is 0. With depths 3 and 2 sharing depth 1, `from` steps twice and `to` once. Records
    // are compared, not tokens, so an element opened again can turn up in both lists.
    if (depth(from) >= depth(to)) {
      from_only.push_back(from->token);
      from = from->enclosing;
    } else {
      to_only.push_back(to->token);
      to = to->enclosing;
    }
  }
  std::reverse(from_only.begin(), from_only.end());
  std::reverse(to_only.begin(), to_only.end());
  return from;
}

std::vector<Token> MarkupStateStore::ChainOf(ChainKey key) const {
  std::vector<Token> chain;
  for (const Record* r = key; r != nullptr; r = r->enclosing) chain.push_back(r->token);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

Token MarkupStateStore::InnermostOf(ChainKey key) {
  // The empty chain has no innermost element: `key` must not be null here or in EnclosingOf.
  return key->token;
}

MarkupStateStore::ChainKey MarkupStateStore::EnclosingOf(ChainKey key) {
  return key->enclosing;
}

bool MarkupStateStore::Contains(ChainKey key, Token element) {
  for (; key != nullptr; key = key->enclosing) {
    // Compared by serial, so that an element opened again counts as the same one.
    if (SerialOf(key->token) == SerialOf(element)) return true;
  }
  return false;
}

bool MarkupStateStore::GetOpenChain(Token token, std::vector<Token>& chain) const {
  chain.clear();
  const auto found = FindLatest(token);
  if (found == history_.cend()) return false;
  chain = ChainOf(found->enclosing);
  return true;
}

bool MarkupStateStore::GetTokenState(Token start_tag, Token& end_tag) const {
  const auto found = end_tags_.find(SerialOf(start_tag));
  if (found == end_tags_.end()) return false;
  end_tag = found->second;
  return true;
}

bool MarkupStateStore::GetImpliedCloser(Token start_tag, Token& end_tag) const {
  const auto found = implied_closers_.find(SerialOf(start_tag));
  if (found == implied_closers_.end()) return false;
  end_tag = found->second;
  return true;
}

void MarkupStateStore::Attach(Serial carrier, Token markup) {
  // The first attachment stays. The bit set below must match the map: GetAttachment asks
  // IsAttached first, and without the bit the entry would not be found.
  if (!attachments_.emplace(carrier, markup).second) return;
  const std::size_t page = carrier >> kPageBits;
  if (page >= attached_.size()) attached_.resize(page + 1);
  if (!attached_[page]) attached_[page] = std::make_unique<AttachedPage>();
  attached_[page]->set(carrier & ((std::size_t{1} << kPageBits) - 1));
}

bool MarkupStateStore::GetAttachment(Token token, Token& attached) const {
  if (!IsAttached(SerialOf(token))) return false;
  const auto found = attachments_.find(SerialOf(token));
  if (found == attachments_.end()) return false;
  attached = found->second;
  return true;
}

bool MarkupStateStore::FollowAttachmentChain(Token token, std::vector<Token>& chain) const {
  // Each serial is attached to at most once, so a chain is no longer than the
  // map; the bound also stops a cycle.
  for (Token attached; chain.size() < attachments_.size() && GetAttachment(token, attached);
       token = attached) {
    chain.push_back(attached);
  }
  // Collected from the token backwards, so reversing puts the markup furthest from the token
  // first.
  std::reverse(chain.begin(), chain.end());
  return !chain.empty();
}

void MarkupStateStore::RemoveClosedPairs(std::vector<Token>& tokens) const {
  // The tokens kept are moved to the front in place: [begin, kept).
  auto kept = tokens.begin();
  for (auto next = tokens.begin(); next != tokens.end(); ++next) {
    const Token token = *next;
    MarkupKind kind;
    if (!KindOf(token, kind) || kind != MarkupKind::kEndTag) {
      *kept++ = token;
      continue;
    }
    // Searches the kept tokens, latest first, and closes the gap the start tag leaves: of b, x and
    // the end of b, only x remains. An end tag whose start tag is not in the list is dropped
    // alone, and a start tag with only an implied closer stays.
    for (auto it = kept; it != tokens.begin();) {
      --it;
      Token end_tag;
      if (GetTokenState(*it, end_tag) && SerialOf(end_tag) == SerialOf(token)) {
        kept = std::move(it + 1, kept, it);
        break;
      }
    }
  }
  tokens.erase(kept, tokens.end());
}

void MarkupStateStore::TokensSinceSentenceEnd(Token token, std::vector<Token>& tokens) const {
  tokens.clear();
  const auto end = FindLatest(token);
  if (end == history_.cend()) return;
  // Entries let go of may still be in history_, so the walk back stops at live_ and not at the
  // front.
  const auto first = At(live_);
  auto begin = end;
  while (begin != first && TypeOf(std::prev(begin)->token) != token_type::kEndOfSentence) --begin;
  tokens.reserve(static_cast<std::size_t>(end - begin));
  for (auto it = begin; it != end; ++it) tokens.push_back(it->token);
}

std::vector<Token> MarkupStateStore::GetOpenElements() {
  // With no element open the result is empty, even when markup is pending.
  if (current_ == nullptr) return {};
  std::vector<Token> elements = ChainOf(current_);
  if (TypeOf(pending_) == 0) {
    const Token placeholder = allocator_->NewToken(token_type::kWord);
    store_->Set(placeholder, u"");
    elements.push_back(placeholder);
  }
  return elements;
}

std::vector<std::u16string> MarkupStateStore::SerializeOpenElements() {
  std::vector<std::u16string> strings;
  for (const Token token : GetOpenElements()) {
    const char16_t* text = nullptr;
    std::size_t length = 0;
    if (!store_->GetWithLength(token, text, length)) continue;
    std::u16string_view view(text, length);
    while (!view.empty() && IsSpace(view.front())) view.remove_prefix(1);
    strings.emplace_back(view);
  }
  return strings;
}

void MarkupStateStore::LoadContext(const std::vector<std::u16string>& strings) {
  // These refer to one another by position, serial or Record, so they are cleared together;
  // current_ would otherwise point into the emptied elements_.
  history_.clear();
  latest_.clear();
  released_pages_ = 0;
  revived_.clear();
  end_tags_.clear();
  implied_closers_.clear();
  attachments_.clear();
  attached_.clear();
  elements_.clear();
  forgotten_ = 0;
  live_ = 0;
  unwalked_.clear();
  pending_ = MakeToken(0, SerialOf(pending_));
  current_ = nullptr;
  std::vector<Token> loaded;
  for (const std::u16string& text : strings) {
    // Skips the empty word that GetOpenElements may have put last.
    if (text.empty()) continue;
    MarkupKind kind = MarkupKind::kReference;
    const bool markup = tags_->ParseMarkup(text, nullptr, &kind);
    TokenType type = token_type::kWord;
    // Empty markup is typed as a start tag too; Add looks at its text again and opens no element
    // for it.
    if (tags_->IsEmpty(text) || (markup && kind == MarkupKind::kStartTag)) {
      type = token_type::kStartTag;
    } else if (markup && kind == MarkupKind::kEndTag) {
      type = token_type::kEndTag;
    }
    const Token token = allocator_->NewToken(type);
    store_->Set(token, text);
    Add(token);
    loaded.push_back(token);
  }
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    for (std::size_t j = i + 1; j < loaded.size(); ++j) {
      // A pair that Add already found is left as it is; otherwise the first later match is taken.
      if (tags_->IsMatchingEndTag(TextOf(loaded[i]), TextOf(loaded[j])))
        end_tags_.emplace(SerialOf(loaded[i]), loaded[j]);
    }
  }
  // Keeps the loaded tokens out of what TokensSinceSentenceEnd gives for the first sentence. Not
  // being blank, it also takes any markup still pending.
  Add(allocator_->NewToken(token_type::kEndOfSentence));
}

void MarkupStateStore::ForgetBefore(Token end) {
  const auto found = FindLatest(end);
  if (found == history_.cend()) return;
  const auto dead = static_cast<std::size_t>(found - history_.cbegin());
  // This never moves back, as FindLatest does not find a token before live_. `end` itself stays
  // known.
  live_ = forgotten_ + dead;
  // Of 10 entries, 4 dead ones are only marked, as 6 remain, but 5 are erased. An erase so never
  // moves more entries than it drops.
  if (dead < history_.size() - dead) return;
  history_.erase(history_.cbegin(), found);
  forgotten_ = live_;
  // The pages wholly below the lowest serial still recorded hold only
  // forgotten positions.
  Serial lowest = SerialOf(history_.front().token);
  // Entries stand in order of arrival, which need not be that of their serials, so all are looked
  // at.
  for (const Entry& entry : history_) lowest = std::min(lowest, SerialOf(entry.token));
  // A lowest serial of 9000 is on page 2, so pages 0 and 1 go. Page 2 may still hold forgotten
  // positions, which FindLatest turns away by comparing them with live_.
  const std::size_t below = std::min(static_cast<std::size_t>(lowest >> kPageBits), latest_.size());
  for (; released_pages_ < below; ++released_pages_) latest_[released_pages_].reset();
  // The loop above starts at released_pages_ and does not come back to a page made again below it,
  // so those are let go of here, or stay listed while a recorded serial may need them.
  std::erase_if(revived_, [&](std::size_t page) {
    if (page >= below) return false;
    latest_[page].reset();
    return true;
  });
}

}  // namespace pellam::chain
