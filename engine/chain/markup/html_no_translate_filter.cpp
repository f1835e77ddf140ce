/*
 * Wraps regions with the help of a one-token slot. While held_ has a non-zero type it goes out
 * before upstream is read again; while open_ has one, each token from upstream is tested by
 * ClosesRegion, which also keeps the nesting count.
 */
#include "engine/chain/markup/html_no_translate_filter.h"

namespace pellam::chain {

HTMLNoTranslateFilter::HTMLNoTranslateFilter(Producer* upstream, const MarkupTags* tags,
                                             TokenAllocator* allocator, TokenTextStore* store)
    : Filter(upstream, allocator, store), tags_(tags) {}

bool HTMLNoTranslateFilter::ClosesRegion(Token token) {
  if (!MarkupTags::IsMarkupToken(open_) || !MarkupTags::IsMarkupToken(token)) return false;
  const std::u16string_view open_text = store_->Text(open_);
  const std::u16string_view text = store_->Text(token);
  if (open_text.empty() || text.empty()) return true;
  if (!tags_->CanContain(open_text, text)) return true;
  if (tags_->IsSameElement(text, open_text) && !tags_->IsEmpty(text)) {
    ++depth_;
    return false;
  }
  // The count drops only for a matching end tag, by the short circuit: two nested CODE elements
  // take depth_ through 1, 2, 1, 0.
  return tags_->IsMatchingEndTag(open_text, text) && --depth_ == 0;
}

Token HTMLNoTranslateFilter::Produce() {
  if (TypeOf(held_) != 0) {
    const Token held = held_;
    // Type 0 marks the slot empty, so the next call pulls again.
    held_ = MakeToken(0, SerialOf(held_));
    return held;
  }
  const Token token = PullUpstream();
  if (TypeOf(open_) != 0) {
    if (ClosesRegion(token)) {
      held_ = allocator_->NewToken(token_type::kStartTranslating);
      open_ = 0;
    }
    return token;
  }
  if (!MarkupTags::IsMarkupToken(token)) return token;
  const std::u16string_view text = store_->Text(token);
  if (text.empty()) return token;
  // The entry first: it rules out nearly every tag without the longer
  // question whether the markup is empty.
  const MarkupTagInfo* entry = tags_->FindTagEntry(text);
  if (entry == nullptr || !entry->dont_translate || tags_->IsEmpty(text)) return token;
  open_ = token;
  depth_ = 1;
  // The start tag waits one call, so that StopTranslating leaves ahead of it.
  held_ = token;
  return allocator_->NewToken(token_type::kStopTranslating);
}

}  // namespace pellam::chain
