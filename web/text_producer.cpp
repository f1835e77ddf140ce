/*
 * Turns reader output into tokens; ended_ latches on the first empty piece, so the reader is never
 * called afterwards.
 */
#include "web/text_producer.h"

namespace pellam::web {

chain::Token TextProducer::Produce() {
  if (!ended_) {
    const std::u16string text = reader_();
    if (!text.empty()) {
      const chain::Token token = allocator_->NewToken(chain::token_type::kWord);
      store_->Set(token, text);
      return token;
    }
    ended_ = true;
  }
  return allocator_->NewToken(chain::token_type::kEOF);
}

}  // namespace pellam::web
