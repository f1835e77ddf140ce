// A converter of one Japanese encoding to Shift-JIS that keeps its state
// between calls, so a character or an escape sequence may be split between
// two pieces of a stream.
// Threading: one stream, one thread. Not guaranteed: round trips (characters
// Shift-JIS lacks become the geta mark 〓).
#pragma once

#include <cstddef>

namespace pellam::framework {

class RealCodeTypeConvertor {
 public:
  // Shift-JIS bytes for a character that Shift-JIS cannot hold (〓).
  static constexpr unsigned char kGeta[2] = {0x81, 0xAC};

  virtual ~RealCodeTypeConvertor() = default;
  // Bytes held from earlier calls (the start of a character) that a call
  // may write besides those of its own input.
  static constexpr std::size_t kMaxCarry = 2;

  // Converts `length` bytes of `source` into `destination` and returns the
  // count written. A stream's output is never longer than its input, so
  // `destination` needs `length` + kMaxCarry bytes; in place (destination
  // == source) only on a converter that holds nothing yet.
  virtual std::size_t Convert(char* destination, const char* source, std::size_t length) = 0;
  // Ends the stream: writes what is still held (a character cut off at the
  // end, as its byte or as 〓) to `destination` (kMaxCarry bytes) and returns
  // the count written.
  virtual std::size_t Finish(char* destination) = 0;
};

}  // namespace pellam::framework
