/*
 * Turns a character stream into tokens on demand, taking one character per call and holding
 * nothing back between calls.
 */
#include "engine/chain/producer_from_input_char_stream.h"

namespace pellam::chain::SentenceLexer {

Token ProducerFromInputCharStream::Produce() {
  const std::optional<char16_t> c = stream_->NextChar();
  // No text is stored for this token.
  if (!c) return allocator_->NewToken(token_type::kEOF);
  Token token = allocator_->NewToken(token_type::kWord);
  store_->Set(token, std::u16string_view(&*c, 1));
  return token;
}

}  // namespace pellam::chain::SentenceLexer
