#include "engine/chain/input_char_stream.h"

#include <algorithm>
#include <stdexcept>

namespace pellam::chain::SentenceLexer {
namespace {
// Once the mark passes kDropAfter characters, the first kDropCount are
// dropped, so the buffer does not grow with the input.
constexpr std::size_t kDropAfter = 4000;
constexpr std::size_t kDropCount = 2000;
}  // namespace

bool InputCharStream::Available() {
  if (read_ == buffer_.size()) Refill();
  return read_ < buffer_.size();
}

char16_t InputCharStream::NextChar() {
  if (!Available() || buffer_[read_] == u'\0') return u'\0';
  return buffer_[read_++];
}

std::size_t InputCharStream::Take(std::size_t n, std::u16string& out) {
  std::size_t taken = 0;
  while (taken < n && Available()) {
    std::u16string_view rest = std::u16string_view(buffer_).substr(read_, n - taken);
    std::size_t stop = std::min(rest.find(u'\0'), rest.size());
    out.append(rest.substr(0, stop));
    read_ += stop;
    taken += stop;
    if (stop < rest.size()) break;
  }
  return taken;
}

std::size_t InputCharStream::Mark() {
  mark_ = read_;
  if (mark_ > kDropAfter) {
    buffer_.erase(0, kDropCount);
    mark_ -= kDropCount;
    read_ -= kDropCount;
  }
  return read_;
}

void InputCharStream::ResetToMark(std::size_t count) {
  if (count > buffer_.size() - mark_) throw std::out_of_range("reset beyond the text read");
  mark_ += count;
  read_ = mark_;
}

}  // namespace pellam::chain::SentenceLexer
