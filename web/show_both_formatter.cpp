/*
 * Merges two token streams into one: Produce pulls translated tokens and, at a tag that ends a
 * block, has Align read the page's own tokens as far as the matching tag. Blocks that find no
 * partner wait in two held lists until a later tag pairs them or the input ends. Output passes
 * through Queue, which also keeps the state that FlushTranslation consults before it adds a BR or
 * FONT, so a block's own tokens have to be queued before its translation.
 */
#include "web/show_both_formatter.h"

#include "interfaces/translation_engine.h"
#include "platform/text/char_class.h"
#include "web/inline_translation_filter.h"

namespace pellam::web {
namespace {

using chain::Token;
namespace type = chain::token_type;

}  // namespace

// source_tokens_ reads from source_, so source_ has to stay declared before it. attributes_ gets
// no upstream because only its RemoveAttributes is called here, never its Produce.
ShowBothFormatter::ShowBothFormatter(chain::Producer* translated, TextProducer::Reader untranslated,
                                     chain::MarkupTags* tags, chain::TokenAllocator* allocator,
                                     chain::TokenTextStore* store)
    : Filter(translated, allocator, store),
      tags_(tags),
      source_(std::move(untranslated), allocator, store),
      source_tokens_(&source_, tags, allocator, store),
      attributes_(nullptr, tags, allocator, store) {}

// A character reference arrives as a markup token whose text starts with an ampersand. The callers
// test for it so that it is treated as text and not as a tag.
bool ShowBothFormatter::IsReference(Token token) const {
  if (!chain::MarkupTags::IsMarkupToken(token)) return false;
  return store_->Text(token).starts_with(u'&');
}

bool ShowBothFormatter::IsBreaking(Token token) const {
  if (!chain::MarkupTags::IsMarkupToken(token) || IsReference(token)) return false;
  return tags_->IsBreaking(store_->Text(token));
}

// Token types are compared as well as names, so a start tag never pairs with an end tag.
// Attributes are not compared, and text that ParseMarkup rejects matches nothing.
bool ShowBothFormatter::Matches(Token first, Token second) const {
  if (!chain::MarkupTags::IsMarkupToken(first) || chain::TypeOf(first) != chain::TypeOf(second)) {
    return false;
  }
  std::u16string_view first_name;
  std::u16string_view second_name;
  return tags_->ParseMarkup(store_->Text(first), &first_name, nullptr) &&
         tags_->ParseMarkup(store_->Text(second), &second_name, nullptr) &&
         EqualsIgnoreCase(first_name, second_name);
}

// Once the page has ended the tokenizer is not asked again: each later call returns a new EOF
// token. Align and the final drain in Produce may therefore both call this after the end.
Token ShowBothFormatter::NextUntranslated() {
  if (source_ended_) return allocator_->NewToken(type::kEOF);
  const Token token = source_tokens_.Produce();
  if (chain::TypeOf(token) == type::kEOF) source_ended_ = true;
  return token;
}

Token ShowBothFormatter::NewToken(chain::TokenType token_type, std::u16string_view text) {
  const Token token = allocator_->NewToken(token_type);
  store_->Set(token, text);
  return token;
}

void ShowBothFormatter::Queue(Token token, bool inserted) {
  output_.push_back(token);
  // The stage's own tags, and the tokenizer's marks after breaking tags,
  // are not the page's: they leave the state as it was.
  const chain::TokenType token_type = chain::TypeOf(token);
  if (inserted || token_type == type::kTokenBreak) return;
  // This turns true at the first token that does not belong to the head and never turns back.
  if (!body_started_ && !IsHeadToken(*tags_, *store_, token)) body_started_ = true;
  const bool tag = token_type == type::kStartTag || token_type == type::kEndTag;
  const std::u16string_view text = tag ? store_->Text(token) : std::u16string_view();
  if (tag && tags_->IsElement(text, u"SELECT")) {
    outside_select_ = token_type == type::kEndTag;
  } else if (tag && !outside_select_ && tags_->FindTagEntry(text) &&
             !tags_->CanContain(std::u16string_view(u"<SELECT>"), text)) {
    // A known tag that a SELECT cannot contain means that the SELECT was left without an end tag.
    // Without this, the blocks after it would get no BR.
    outside_select_ = true;
  }
  // A start or end tag of P or BR clears this, and the next page or translation token of another
  // kind sets it again, even a single space.
  last_not_paragraph_ = !(tag && (tags_->IsElement(text, u"P") || tags_->IsElement(text, u"BR")));
}

// Tags marked dont_copy are dropped and those with listed attributes lose them. References and
// tags without a table entry pass unchanged.
void ShowBothFormatter::WriteUntranslated(const Tokens& tokens) {
  for (const Token token : tokens) {
    if (chain::MarkupTags::IsMarkupToken(token) && !IsReference(token)) {
      const chain::MarkupTagInfo* entry = tags_->FindTagEntry(store_->Text(token));
      if (entry && entry->dont_copy) continue;
      if (entry && !entry->dont_copy_attributes.empty()) {
        Queue(attributes_.RemoveAttributes(token));
        continue;
      }
    }
    Queue(token);
  }
}

// Each pair is written as its block and then its tag. With count 2 and with_last_tag false the
// order is block 0, tag 0, block 1, which leaves room for the translation before the closing tag
// that the caller queues.
void ShowBothFormatter::WriteHeldUntranslated(std::size_t count, bool with_last_tag) {
  for (std::size_t i = 0; i < count; ++i) {
    WriteUntranslated(held_untranslated_[i].second);
    if (with_last_tag || i + 1 < count) WriteUntranslated({held_untranslated_[i].first});
  }
  held_untranslated_.erase(held_untranslated_.begin(),
                           held_untranslated_.begin() + static_cast<std::ptrdiff_t>(count));
}

void ShowBothFormatter::FlushTranslation(std::vector<Tokens*> lists) {
  // A word counts only if it has a character other than white space, while newline, space and tab
  // tokens do not count at all.
  const auto visible = [&](const Tokens& tokens) {
    for (const Token token : tokens) {
      const chain::TokenType token_type = chain::TypeOf(token);
      if (IsReference(token)) return true;
      if (token_type == type::kWord) {
        for (const char16_t u : store_->Text(token)) {
          if (!IsSpace(u)) return true;
        }
      } else if (chain::IsTextTokenType(token_type) && token_type != type::kNewline &&
                 token_type != type::kSpace && token_type != type::kTab) {
        return true;
      }
    }
    return false;
  };
  bool opened = false;
  for (Tokens* tokens : lists) {
    // One FONT spans the lists from the first visible one onward; white space ahead of it is
    // queued bare. Before the body starts the translated text goes out without BR or FONT.
    if (!opened && body_started_ && visible(*tokens)) {
      if (outside_select_ && last_not_paragraph_) Queue(NewToken(type::kStartTag, u"<BR>"), true);
      Queue(NewToken(type::kStartTag, u"<FONT COLOR=\"#803030\">"), true);
      opened = true;
    }
    for (const Token token : *tokens) {
      if (chain::IsTextTokenType(chain::TypeOf(token)) || IsReference(token)) Queue(token);
    }
    tokens->clear();
  }
  if (opened) Queue(NewToken(type::kEndTag, u"</FONT>"), true);
}

// The held blocks and the current one become a single translation, oldest first. The tags held
// with them are discarded, not written.
void ShowBothFormatter::FlushTranslation() {
  std::vector<Tokens*> lists;
  for (Pair& held : held_translated_) lists.push_back(&held.second);
  lists.push_back(&translated_);
  FlushTranslation(std::move(lists));
  held_translated_.clear();
}

// True means that the page's side of the block is queued and Produce is to add the translation and
// the tag; false means that nothing can be closed yet. With page A <X> B <Y> and translation a <Y>
// b <X>, the call for Y holds both a and A and returns false. The call for X then finds the held
// X, writes A followed by a and b, and Produce queues X.
bool ShowBothFormatter::Align(Token tag) {
  for (std::size_t i = 0; i < held_untranslated_.size(); ++i) {
    if (Matches(held_untranslated_[i].first, tag)) {
      WriteHeldUntranslated(i + 1, false);
      FlushTranslation();
      return true;
    }
  }
  for (;;) {
    const Token token = NextUntranslated();
    // The tag is lost here, as Produce queues it only after true, but translated_ is kept and goes
    // on collecting text.
    if (chain::TypeOf(token) == type::kEOF) return false;
    const chain::MarkupTagInfo* entry =
        IsBreaking(token) ? tags_->FindTagEntry(store_->Text(token)) : nullptr;
    // A tag that will not be copied cannot end a block, so it is collected like inline content.
    if (!entry || entry->dont_copy) {
      untranslated_.push_back(token);
      continue;
    }
    if (Matches(token, tag)) {
      WriteUntranslated(untranslated_);
      untranslated_.clear();
      return true;
    }
    std::size_t held = 0;
    while (held < held_translated_.size() && !Matches(held_translated_[held].first, token)) ++held;
    if (held == held_translated_.size()) {
      // Each side is held under its own tag, the translation's block under tag and the page's
      // block under token, so that either can be found by the other side later.
      held_translated_.emplace_back(tag, std::move(translated_));
      held_untranslated_.emplace_back(token, std::move(untranslated_));
      translated_.clear();
      untranslated_.clear();
      return false;
    }
    // The page's tag pairs a tag the translation gave earlier: everything
    // up to it is one block.
    WriteHeldUntranslated(held_untranslated_.size(), true);
    WriteUntranslated(untranslated_);
    untranslated_.clear();
    std::vector<Tokens*> lists;
    for (std::size_t i = 0; i <= held; ++i) lists.push_back(&held_translated_[i].second);
    FlushTranslation(std::move(lists));
    held_translated_.erase(held_translated_.begin(),
                           held_translated_.begin() + static_cast<std::ptrdiff_t>(held) + 1);
    // The search for tag goes on after this block. With page A <X> B <Y> C <Z> and translation a
    // <Y> b <Z>, the call for Z writes A X B, then a, then Y, and on the next rounds reads C and
    // matches Z.
    Queue(token);
  }
}

Token ShowBothFormatter::Produce() {
  while (output_.empty()) {
    const Token token = PullUpstream();
    const chain::TokenType token_type = chain::TypeOf(token);
    if (token_type == type::kEOF) {
      // The page's remaining tokens are read before anything is flushed, so that the last
      // translation follows them and EOF comes last.
      for (Token rest = NextUntranslated(); chain::TypeOf(rest) != type::kEOF;
           rest = NextUntranslated()) {
        untranslated_.push_back(rest);
      }
      WriteHeldUntranslated(held_untranslated_.size(), true);
      WriteUntranslated(untranslated_);
      untranslated_.clear();
      FlushTranslation();
      Queue(token);
    } else if (IsBreaking(token) || token_type == type::kNoTranslate) {
      if (Align(token)) {
        // After a match among the held tags Align has flushed the translation already, and this
        // call finds empty lists and writes nothing.
        FlushTranslation();
        Queue(token);
      }
    } else if (IsReference(token)) {
      // References are tested before the markup branch below, which would drop them, as they are
      // markup tokens too.
      translated_.push_back(token);
    } else if (chain::MarkupTags::IsMarkupToken(token) ||
               token_type == type::kIgnoredEndOfSentence) {
      // The translation's inline markup, comments and declarations are
      // left out.
    } else {
      translated_.push_back(token);
    }
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::web
