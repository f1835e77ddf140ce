/*
 * Each Produce call pulls tokens from upstream and returns one. Bracketing adds tokens, so the
 * surplus one waits in pending_ for the next call, while open_ remembers the start tag whose end
 * is awaited. The dropping stage keeps no state and pulls on until a token may pass.
 */
#include "web/headings_and_anchors_filter.h"

#include <array>
#include <string_view>
#include <utility>

namespace pellam::web {
namespace {

using chain::Token;
namespace type = chain::token_type;

constexpr std::array<std::u16string_view, 9> kBracketed = {u"A",  u"DT", u"H1", u"H2",   u"H3",
                                                           u"H4", u"H5", u"H6", u"TITLE"};

bool IsTag(Token token) {
  return chain::TypeOf(token) == type::kStartTag || chain::TypeOf(token) == type::kEndTag;
}

}  // namespace

bool HeadingsAndAnchorsFilter::IsBracketed(Token start_tag) const {
  const std::u16string_view text = store_->Text(start_tag);
  for (const std::u16string_view name : kBracketed)
    if (tags_->IsElement(text, name)) return true;
  return false;
}

bool HeadingsAndAnchorsFilter::Ends(Token token) const {
  if (chain::TypeOf(token) == type::kEOF) return true;
  if (!chain::MarkupTags::IsMarkupToken(token)) return false;
  const std::u16string_view open = store_->Text(open_);
  const std::u16string_view text = store_->Text(token);
  if (chain::TypeOf(token) == type::kEndTag && tags_->IsMatchingEndTag(open, text)) return true;
  // Containment cannot be judged without both texts, so the element is closed.
  if (open.empty() || text.empty()) return true;
  return !tags_->CanContain(open, text);
}

Token HeadingsAndAnchorsFilter::Produce() {
  if (pending_ != chain::kNoToken) return std::exchange(pending_, chain::kNoToken);
  const Token token = PullUpstream();
  if (open_ != chain::kNoToken) {
    if (!Ends(token)) return token;
    open_ = chain::kNoToken;
    pending_ = token;
    // The ending token waits behind the stop token: an H1 holding one text token leaves in five
    // calls as start tag, StartTranslating, text, StopTranslating, end tag.
    return allocator_->NewToken(type::kStopTranslating);
  }
  if (chain::TypeOf(token) == type::kStartTag && IsBracketed(token)) {
    open_ = token;
    pending_ = allocator_->NewToken(type::kStartTranslating);
  }
  return token;
}

Token HandADontCopyFilter::Produce() {
  for (;;) {
    const Token token = PullUpstream();
    if (!IsTag(token)) return token;
    const chain::MarkupTagInfo* entry = tags_->FindTagEntry(store_->Text(token));
    // A tag without an entry passes, so only elements the scheme knows can be dropped.
    if (entry == nullptr || (!entry->dont_copy && entry->translate_attributes.empty())) {
      return token;
    }
  }
}

}  // namespace pellam::web
