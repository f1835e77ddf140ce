// PageBodyReader: the body of a fetched response as the origin meant it,
// for the pages the proxy translates. A chunked body (some origins answer an
// HTTP/1.0 request so) is de-chunked, its trailer dropped; a body with a
// Content-Length ends after that many bytes, even when the origin sends
// more; any other body ends when the origin closes.
//
// Threading: one thread reads at a time. Not guaranteed: a chunked body cut
// short by the origin is told apart from a whole one only by its missing
// last chunk (it then raises, after the bytes that came).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace pellam::web {

class HttpMessage;

// A chunked body that breaks the rules, or ends before its last chunk.
class MalformedBodyException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PageBodyReader {
 public:
  // Reads raw body bytes into the span, 0 at the end (a fetcher's Read).
  using ByteSource = std::function<std::size_t(std::span<char>)>;

  // The framing comes from the response's Transfer-Encoding ("chunked" as
  // its last coding) and Content-Length.
  PageBodyReader(ByteSource source, const HttpMessage& response);

  // Up to out.size() body bytes, waiting for some; 0 at the end. Raises
  // MalformedBodyException and what the source raises.
  std::size_t Read(std::span<char> out);

 private:
  // Fills raw_ from the source; false at its end.
  bool Fill();
  // The next chunk-size line or trailer line, without its CRLF.
  std::string ReadLine();
  std::size_t ReadChunked(std::span<char> out);

  ByteSource source_;
  bool chunked_ = false;
  std::optional<std::uint64_t> left_;  // bytes left of the body or chunk
  bool ended_ = false;
  std::string raw_;  // bytes read from the source, not yet handed out
  std::size_t raw_at_ = 0;
};

}  // namespace pellam::web
