#include "engine/chain/markup/markup_state_store.h"

#include <algorithm>
#include <iterator>

#include "platform/text/char_class.h"

namespace pellam::chain {

MarkupStateStore::MarkupStateStore(const MarkupTags* tags, TokenTextStore* store,
                                   TokenAllocator* allocator)
    : tags_(tags), store_(store), allocator_(allocator) {}

std::u16string_view MarkupStateStore::TextOf(Token token) const {
  return store_ != nullptr ? store_->Text(token) : std::u16string_view();
}

bool MarkupStateStore::KindOf(Token token, MarkupKind& kind) const {
  if (!MarkupTags::IsMarkupToken(token)) return false;
  const std::u16string_view text = TextOf(token);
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
      return !text.empty() && std::all_of(text.begin(), text.end(), IsSpace);
    }
    default:
      return false;
  }
}

const MarkupStateStore::Record* MarkupStateStore::Append(Token token) {
  history_.push_back({token, current_});
  latest_[SerialOf(token)] = std::prev(history_.cend());
  return &history_.back();
}

MarkupStateStore::History::const_iterator MarkupStateStore::FindLatest(Token token) const {
  const auto found = latest_.find(SerialOf(token));
  return found == latest_.end() ? history_.cend() : found->second;
}

void MarkupStateStore::Add(Token token) {
  if (TypeOf(pending_) != 0 && !IsBlank(token)) {
    attachments_.emplace(SerialOf(token), pending_);
    pending_ = MakeToken(0, SerialOf(pending_));
  }
  MarkupKind kind;
  const bool markup = KindOf(token, kind);
  // Empty markup (a reference, a comment, an element closed by "/>" or by
  // the scheme) encloses nothing: the text after it stays where it was.
  if (TypeOf(token) == 0 || IsOpeningStartTag(token)) {
    current_ = Append(token);
  } else if (markup && kind == MarkupKind::kEndTag) {
    HandleEndTag(token);
  } else if (markup && tags_->IsEmpty(TextOf(token))) {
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
      Append(end_tag);
      end_tags_.emplace(SerialOf(record->token), end_tag);
      AttachEmptyMarkup(record);
      CloseUpTo(record, end_tag);
      return;
    }
    // An end tag never reaches past an element its own must stand in.
    if (tags_->IsRequiredContainer(text, end_text)) break;
  }
  Append(end_tag);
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
  for (const Record* record = current_; record != closed; record = record->enclosing) {
    if (StaysOpenPast(record->token, end_text)) {
      going_on.push_back(record->token);
    } else {
      implied_closers_.emplace(SerialOf(record->token), end_tag);
    }
  }
  current_ = closed->enclosing;
  for (auto it = going_on.rbegin(); it != going_on.rend(); ++it) {
    reopened_.push_back({*it, current_});
    current_ = &reopened_.back();
  }
}

void MarkupStateStore::AttachToNext(History::const_iterator at) {
  const auto next = std::find_if(std::next(at), history_.cend(),
                                 [this](const Record& record) { return !IsBlank(record.token); });
  if (next != history_.cend()) {
    attachments_.emplace(SerialOf(next->token), at->token);
  } else {
    pending_ = at->token;
  }
}

void MarkupStateStore::AttachEmptyMarkup(const Record* start) {
  // The end tag that matched `start` is the last record; walk back from the
  // one before it.
  auto it = std::prev(history_.cend());
  while (it != history_.cbegin()) {
    --it;
    const TokenType type = TypeOf(it->token);
    if (type == token_type::kEndOfSentence ||
        (IsTextTokenType(type) && type != token_type::kNewline && type != token_type::kSpace &&
         type != token_type::kTab)) {
      break;
    }
    if (IsStructural(it->token)) {
      AttachToNext(it);
      Token end_tag;
      if (IsOpeningStartTag(it->token) && GetTokenState(it->token, end_tag)) {
        if (const auto end = FindLatest(end_tag); end != history_.cend()) AttachToNext(end);
      }
    }
    if (&*it == start) break;
  }
}

std::vector<Token> MarkupStateStore::ChainOf(const Record* record) const {
  std::vector<Token> chain;
  for (const Record* r = record; r != nullptr; r = r->enclosing) chain.push_back(r->token);
  std::reverse(chain.begin(), chain.end());
  return chain;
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

bool MarkupStateStore::GetAttachment(Token token, Token& attached) const {
  const auto found = attachments_.find(SerialOf(token));
  if (found == attachments_.end()) return false;
  attached = found->second;
  return true;
}

bool MarkupStateStore::GetAttachmentChain(Token token, std::vector<Token>& chain) const {
  chain.clear();
  // Each serial is attached to at most once, so a chain is no longer than the
  // map; the bound also stops a cycle.
  for (Token attached; chain.size() < attachments_.size() && GetAttachment(token, attached);
       token = attached) {
    chain.push_back(attached);
  }
  std::reverse(chain.begin(), chain.end());
  return !chain.empty();
}

void MarkupStateStore::RemoveClosedPairs(std::vector<Token>& tokens) const {
  std::vector<Token> kept;
  for (const Token token : tokens) {
    MarkupKind kind;
    if (!KindOf(token, kind) || kind != MarkupKind::kEndTag) {
      kept.push_back(token);
      continue;
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      Token end_tag;
      if (GetTokenState(*it, end_tag) && SerialOf(end_tag) == SerialOf(token)) {
        kept.erase(std::next(it).base());
        break;
      }
    }
  }
  tokens = std::move(kept);
}

std::vector<Token> MarkupStateStore::TokensSinceSentenceEnd(Token token) const {
  std::vector<Token> tokens;
  auto it = FindLatest(token);
  if (it == history_.cend()) return tokens;
  while (it != history_.cbegin()) {
    --it;
    if (TypeOf(it->token) == token_type::kEndOfSentence) break;
    tokens.push_back(it->token);
  }
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

std::vector<Token> MarkupStateStore::GetOpenElements() {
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
  history_.clear();
  latest_.clear();
  end_tags_.clear();
  implied_closers_.clear();
  attachments_.clear();
  reopened_.clear();
  pending_ = MakeToken(0, SerialOf(pending_));
  current_ = nullptr;
  std::vector<Token> loaded;
  for (const std::u16string& text : strings) {
    if (text.empty()) continue;
    MarkupKind kind = MarkupKind::kReference;
    const bool markup = tags_->ParseMarkup(text, nullptr, &kind);
    TokenType type = token_type::kWord;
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
      if (tags_->IsMatchingEndTag(TextOf(loaded[i]), TextOf(loaded[j])))
        end_tags_.emplace(SerialOf(loaded[i]), loaded[j]);
    }
  }
  Add(allocator_->NewToken(token_type::kEndOfSentence));
}

}  // namespace pellam::chain
