/*
 * Delivers a string as word tokens that stop short at control positions, with due control tokens
 * first. Each call removes one control, moves position_ past one word or returns an end token.
 */
#include "engine/chain/markup/string_token_source.h"

#include <algorithm>
#include <utility>

namespace pellam::chain {

StringTokenSource::StringTokenSource(std::u16string text, TokenAllocator* allocator,
                                     TokenTextStore* store, std::size_t word_length)
    : Producer(allocator, store),
      text_(std::move(text)),
      word_length_(std::max<std::size_t>(word_length, 1)) {}

void StringTokenSource::AddControlToken(std::size_t position, TokenType type) {
  controls_.emplace(std::min(position, text_.size()), type);
}

Token StringTokenSource::Produce() {
  // Only one control leaves per call, so several at one position need several calls.
  if (!controls_.empty() && controls_.begin()->first <= position_) {
    const TokenType type = controls_.begin()->second;
    controls_.erase(controls_.begin());
    return allocator_->NewToken(type);
  }
  if (position_ >= text_.size()) return allocator_->NewToken(token_type::kEOF);
  std::size_t length = std::min(word_length_, text_.size() - position_);
  // The difference is at least 1, since a control at position_ or before it returned above.
  if (!controls_.empty()) length = std::min(length, controls_.begin()->first - position_);
  const Token token = allocator_->NewToken(token_type::kWord);
  store_->Set(token, std::u16string_view(text_).substr(position_, length));
  position_ += length;
  return token;
}

}  // namespace pellam::chain
