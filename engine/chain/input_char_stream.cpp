#include "engine/chain/input_char_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace pellam::chain::SentenceLexer {
namespace {
// Once the mark passes kDropAfter characters, text before it is dropped,
// keeping kKeepBeforeMark characters, so the buffer does not grow with the
// input.
constexpr std::size_t kDropAfter = 4000;
constexpr std::size_t kKeepBeforeMark = 2000;
// The first character 0 of text[from, limit), or limit; four units at a time.
std::size_t FindZero(std::u16string_view text, std::size_t from, std::size_t limit) {
  constexpr std::uint64_t kLow = 0x0001000100010001u, kHigh = 0x8000800080008000u;
  std::size_t i = from;
  for (; i + 4 <= limit; i += 4) {
    std::uint64_t units;
    std::memcpy(&units, text.data() + i, sizeof units);
    if ((units - kLow) & ~units & kHigh) break;  // some unit is 0
  }
  while (i < limit && text[i] != u'\0') ++i;
  return i;
}

}  // namespace

bool InputCharStream::Available() {
  if (read_ == buffer_.size()) Refill();
  return read_ < buffer_.size();
}

char16_t InputCharStream::NextChar() {
  if (!Available() || buffer_[read_] == u'\0') return u'\0';
  return buffer_[read_++];
}

std::u16string_view InputCharStream::Take(std::size_t n) {
  const std::size_t start = read_;
  // [clean_from_, clean_to_) is known to hold no character 0; readers mostly
  // look at the same text again after a reset, so it is scanned only once.
  if (start < clean_from_ || start > clean_to_) clean_from_ = clean_to_ = start;
  while (read_ - start < n && Available()) {
    std::size_t limit = std::min(buffer_.size(), start + n);
    clean_to_ = FindZero(buffer_, clean_to_, limit);
    read_ = std::min(clean_to_, limit);
    if (read_ < limit) break;  // stopped at a character 0
  }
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
    clean_from_ = clean_from_ >= drop ? clean_from_ - drop : read_;
    clean_to_ = std::max(clean_to_ >= drop ? clean_to_ - drop : read_, clean_from_);
  }
}

void InputCharStream::ResetToMark(std::size_t count) {
  if (count > buffer_.size() - mark_) throw std::out_of_range("reset beyond the text read");
  mark_ += count;
  read_ = mark_;
}

}  // namespace pellam::chain::SentenceLexer
