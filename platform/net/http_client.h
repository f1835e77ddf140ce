// HttpClient: one HTTP exchange at a time over libcurl, directly or through
// a proxy, with a time limit on the whole exchange and a cap on the body's
// size. The answer keeps the status, the header lines of the final response
// in order and the body's bytes exactly. Redirects are not followed.
//
// Threading: one object per thread (curl handles are not shared). Not
// guaranteed: HTTP/1.1 features beyond what curl negotiates by itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellam {

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;
  // The value of the first header of that name (compared ignoring case).
  std::optional<std::string> Header(std::string_view name) const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;   // sent with a Content-Length when set
};

class HttpClient {
 public:
  // `proxy` is "host:port", empty for a direct exchange. A body longer
  // than `body_limit` bytes ends the exchange (BodyTooLargeException).
  explicit HttpClient(std::string proxy = {},
                      std::chrono::milliseconds limit = std::chrono::seconds(60),
                      std::size_t body_limit = SIZE_MAX);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Raises NetException (TimeoutException when the limit ran out,
  // BodyTooLargeException past the body limit) when no response could be had.
  HttpResponse Send(const HttpRequest& request);
  HttpResponse Get(const std::string& url) { return Send({"GET", url, {}, std::nullopt}); }

 private:
  void* curl_;
  std::string proxy_;
  std::chrono::milliseconds limit_;
  std::size_t body_limit_;
};

}  // namespace pellam
