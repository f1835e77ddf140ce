/*
 * Hands out the bytes of a response body under one of three framings: chunked, counted, or running
 * until the source ends. The constructor settles the framing once, and Read follows it. Counted
 * and open bodies go from the source straight into the caller's span; a chunked one passes through
 * raw_, because size lines and data arrive mixed in one block. There Fill appends, while ReadLine
 * and ReadChunked consume from raw_at_ onwards.
 */
#include "web/page_body_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/text/char_class.h"
#include "web/http_message.h"

namespace pellam::web {
namespace {

constexpr std::size_t kReadBlock = 32 * 1024;
constexpr std::size_t kMaxLine = 4096;  // a chunk-size or trailer line

// Whether the last coding of a Transfer-Encoding value is "chunked".
bool LastCodingIsChunked(const std::string& value) {
  // "gzip, chunked" is cut to " chunked", trimmed and accepted; "chunked, gzip" is not.
  std::string_view last = value;
  if (const std::size_t comma = last.rfind(','); comma != std::string_view::npos) {
    last.remove_prefix(comma + 1);
  }
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  return EqualsIgnoreAsciiCase(last, "chunked");
}

}  // namespace

PageBodyReader::PageBodyReader(ByteSource source, const HttpMessage& response)
    : source_(std::move(source)) {
  chunked_ = LastCodingIsChunked(response.Header("transfer-encoding"));
  // Chunked framing wins: a Content-Length beside it is not looked at.
  if (!chunked_ && response.HasHeader("content-length")) {
    const std::string text = response.Header("content-length");
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // A length that does not parse frames nothing: the body runs to the end.
    if (!text.empty() && error == std::errc() && end == text.data() + text.size()) left_ = length;
  }
  // Zero makes ReadChunked begin with a size line, and a set value lets it dereference left_
  // unchecked.
  if (chunked_) left_ = 0;  // no chunk read yet
}

bool PageBodyReader::Fill() {
  // Only a fully used buffer is emptied; bytes from raw_at_ on must survive, as a line may span
  // two reads.
  if (raw_at_ == raw_.size()) {
    raw_.clear();
    raw_at_ = 0;
  }
  const std::size_t old_size = raw_.size();
  raw_.resize(old_size + kReadBlock);
  const std::size_t n = source_(std::span<char>(raw_.data() + old_size, kReadBlock));
  raw_.resize(old_size + n);
  return n > 0;
}

std::string PageBodyReader::ReadLine() {
  for (;;) {
    const std::size_t end = raw_.find('\n', raw_at_);
    if (end != std::string::npos) {
      std::string line = raw_.substr(raw_at_, end - raw_at_);
      raw_at_ = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    // Tested only while no line end has come, which keeps raw_ from growing without bound.
    if (raw_.size() - raw_at_ > kMaxLine) throw MalformedBodyException("chunk line too long");
    if (!Fill()) throw MalformedBodyException("the chunked body ends before its last chunk");
  }
}

std::size_t PageBodyReader::ReadChunked(std::span<char> out) {
  while (*left_ == 0) {
    if (ended_) return 0;
    std::string line = ReadLine();
    if (line.empty()) line = ReadLine();  // the CRLF after the last chunk's data
    const std::size_t extension = line.find(';');
    // From "1A;x=y" this takes "1A", which is read below as hexadecimal 26.
    std::string_view digits = std::string_view(line).substr(0, extension);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) {
      digits.remove_suffix(1);
    }
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      throw MalformedBodyException("bad chunk size");
    }
    if (size == 0) {
      // The trailer up to its empty line is dropped.
      while (!ReadLine().empty()) {
      }
      ended_ = true;
      return 0;
    }
    left_ = size;
  }
  if (raw_at_ == raw_.size() && !Fill()) {
    throw MalformedBodyException("the chunked body ends inside a chunk");
  }
  // Stopping at the chunk's end leaves its CRLF in raw_ for ReadLine. With room for 10, 26 bytes
  // left and all of them buffered, three calls give 10, 10 and 6. No operand is 0 here, so a
  // result of 0 is kept for the end of the body.
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>({out.size(), raw_.size() - raw_at_, *left_}));
  std::memcpy(out.data(), raw_.data() + raw_at_, n);
  raw_at_ += n;
  *left_ -= n;
  return n;
}

std::size_t PageBodyReader::Read(std::span<char> out) {
  if (out.empty()) return 0;
  if (chunked_) return ReadChunked(out);
  if (left_ && *left_ == 0) return 0;
  std::size_t n = source_(out);
  if (left_) {
    // With 100 left and 300 read, 100 is returned; the other bytes sit in out uncounted.
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, *left_));
    *left_ -= n;
  }
  return n;
}

}  // namespace pellam::web
