/*
 * Records the tokens that ShouldRecord accepts and hands every token on unchanged, one out for
 * each one in.
 */
#include "engine/chain/markup/html_state_recorder.h"

namespace pellam::chain {

HTMLStateRecorder::HTMLStateRecorder(Producer* upstream, const MarkupTags* tags,
                                     TokenAllocator* allocator, TokenTextStore* store,
                                     MarkupStateStore* tracker)
    : Filter(upstream, allocator, store), tags_(tags), tracker_(tracker) {}

bool HTMLStateRecorder::ShouldRecord(Token token) const {
  if (!MarkupTags::IsMarkupToken(token) || store_ == nullptr) return true;
  const std::u16string_view text = store_->Text(token);
  if (text.empty()) return true;
  const MarkupTagInfo* entry = tags_->FindTagEntry(text);
  // Markup unknown to the scheme is recorded; only an entry flagged dont_copy keeps a token out.
  return entry == nullptr || !entry->dont_copy;
}

Token HTMLStateRecorder::Produce() {
  const Token token = PullUpstream();
  // Adding first means a recorded token is in the tracker before the next stage receives it.
  if (ShouldRecord(token)) tracker_->Add(token);
  return token;
}

}  // namespace pellam::chain
