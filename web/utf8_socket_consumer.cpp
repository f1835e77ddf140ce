/*
 * Each step converts one token's text to UTF-8, keeping back a trailing high surrogate for the
 * next.
 */
#include "web/utf8_socket_consumer.h"

#include "platform/text/utf.h"

namespace pellam::web {

bool Utf8SocketConsumer::Step() {
  const chain::Token token = PullUpstream();
  if (chain::TypeOf(token) == chain::token_type::kEOF) {
    if (!held_.empty()) writer_.Write(ToUtf8(held_));
    held_.clear();
    return false;
  }
  std::u16string_view text = store_->Text(token);
  if (text.empty()) return true;
  std::u16string joined;
  if (!held_.empty()) {
    joined = held_ + std::u16string(text);
    held_.clear();
    text = joined;
  }
  // If one token ends in D83D and the next begins with DE00, both are converted together as one
  // character.
  if (IsHighSurrogate(text.back())) {
    held_.assign(1, text.back());
    text.remove_suffix(1);
  }
  if (!text.empty()) writer_.Write(ToUtf8(text));
  return true;
}

}  // namespace pellam::web
