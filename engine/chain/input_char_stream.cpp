#include "engine/chain/input_char_stream.h"

#include <algorithm>
#include <stdexcept>

namespace pellam::chain::SentenceLexer {
namespace {
// Once the mark passes kDropAfter characters, text before it is dropped,
// keeping kKeepBeforeMark characters, so the buffer does not grow with the
// input.
constexpr std::size_t kDropAfter = 4000;
constexpr std::size_t kKeepBeforeMark = 2000;
}  // namespace

bool InputCharStream::Available() {
  if (read_ == buffer_.size()) Refill();
  return read_ < buffer_.size();
}

std::optional<char16_t> InputCharStream::NextChar() {
  if (!Available()) return std::nullopt;
  return buffer_[read_++];
}

std::u16string_view InputCharStream::Take(std::size_t n) {
  const std::size_t start = read_;
  while (read_ - start < n && Available()) read_ = std::min(buffer_.size(), start + n);
  return std::u16string_view(buffer_).substr(start, read_ - start);
}

void InputCharStream::Mark() {
  mark_ = read_;
  // Drop old text in large steps only, once it is three times as long as
  // the text after the mark: erasing a few characters from the front of a
  // long buffer at every sentence would cost a pass over it each time.
  if (mark_ > kDropAfter && mark_ / 3 > buffer_.size() - mark_) {
    std::size_t drop = mark_ - kKeepBeforeMark;
    buffer_.erase(0, drop);
    mark_ -= drop;
    read_ -= drop;
  }
}

void InputCharStream::ResetToMark(std::size_t count) {
  if (count > buffer_.size() - mark_) throw std::out_of_range("reset beyond the text read");
  mark_ += count;
  read_ = mark_;
}

}  // namespace pellam::chain::SentenceLexer
