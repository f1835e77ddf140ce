// A stream of UTF-16 characters for the sentence readers, with a mark to
// return to: a reader marks, looks ahead as far as it needs, then resets to
// the mark plus what it used, and the next reader sees the rest again.
// Derived classes say where the text comes from by appending to the buffer
// in Refill. Keeps at least 2000 characters before the mark and everything
// read after it; once more than 4000 characters were read, the text kept
// before the mark is at most three times as long as what follows it.
// Not thread-safe; one stream per request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellam::chain::SentenceLexer {

class InputCharStream {
 public:
  virtual ~InputCharStream() = default;
  InputCharStream(const InputCharStream&) = delete;
  InputCharStream& operator=(const InputCharStream&) = delete;

  // The next character, or none at the end of the input. A character 0 is
  // a character like any other.
  std::optional<char16_t> NextChar();
  // Takes up to `n` characters, stopping at the end of the input, as n calls
  // of NextChar would, and returns them as a view into the stream's buffer,
  // valid until the stream is next used.
  std::u16string_view Take(std::size_t n);

  // Sets the mark at the read position. Text more than 2000 characters
  // before the mark may be dropped.
  void Mark();
  // Moves the mark and the read position to mark + count. Throws
  // std::out_of_range when that passes the text read so far.
  void ResetToMark(std::size_t count);

 protected:
  InputCharStream() = default;
  explicit InputCharStream(std::u16string text) : buffer_(std::move(text)) {}

  // Appends more text with AppendText, or nothing at the end of the input.
  // Exceptions pass to the reader.
  virtual void Refill() = 0;
  void AppendText(std::u16string_view text) { buffer_.append(text); }

 private:
  bool Available();

  std::u16string buffer_;
  std::size_t read_ = 0;
  std::size_t mark_ = 0;
};

}  // namespace pellam::chain::SentenceLexer
