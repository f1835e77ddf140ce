/*
 * Passes ordinary tokens straight on and queues a boundary together with its sentence ends.
 * after_end_ remembers across calls whether the last token sent or queued was an EndOfSentence,
 * whichever stage made it.
 */
#include "engine/chain/markup/html_sentence_ender.h"

namespace pellam::chain {

HTMLSentenceEnder::HTMLSentenceEnder(Producer* upstream, const MarkupTags* tags,
                                     TokenAllocator* allocator)
    : Filter(upstream, allocator), tags_(tags) {}

bool HTMLSentenceEnder::IsBreakingMarkup(Token token) const {
  if (tags_->text_store() == nullptr) return false;
  const std::u16string_view text = tags_->text_store()->Text(token);
  // Markup with no text or no table entry does not break.
  const MarkupTagInfo* entry = text.empty() ? nullptr : tags_->FindTagEntry(text);
  return entry != nullptr && entry->breaking;
}

Token HTMLSentenceEnder::Produce() {
  while (output_.empty()) {
    const Token token = PullUpstream();
    if (IsBoundary(token)) {
      // P then TD, both breaking, come out as end, P, end, TD, end.
      if (!after_end_) output_.push_back(allocator_->NewToken(token_type::kEndOfSentence));
      output_.push_back(token);
      output_.push_back(allocator_->NewToken(token_type::kEndOfSentence));
      after_end_ = true;
    } else {
      after_end_ = TypeOf(token) == token_type::kEndOfSentence;
      return token;
    }
  }
  const Token token = output_.front();
  output_.pop_front();
  return token;
}

}  // namespace pellam::chain
