// SimpleUrlFetcher: the response to one browser request, read as raw bytes
// (status line and headers included) while it arrives. It comes from the
// page cache when the URL names a cached page ("P21WebTrans|<key>"), from
// the recent-response table when the request may reuse a kept fetch, or
// from a new fetch agent that sends the request as HTTP/1.0 to the origin
// or to the outer proxy the settings name. Hop-by-hop headers and
// Accept-Encoding are not passed on; the origin gets "Connection: close".
//
// Threading: one connection thread reads; Abort may come from any thread.
// Not guaranteed: that a kept response is still there when asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "web/fetch_agent.h"
#include "web/http_message.h"

namespace pellam::web {

class PageCacheStore;
class RecentResponses;

struct FetchContext {
  PageCacheStore* cache = nullptr;
  std::shared_ptr<RecentResponses> recent;
  FetchLimits limits;
  std::uint16_t own_port = 0;  // the proxy's own port, never an outer proxy
};

class SimpleUrlFetcher {
 public:
  // Raises PageNoLongerCachedException for a cache name the cache lost,
  // FailedToConnectException when the outer proxy would be this proxy,
  // HttpStatusException (400) for a request without a host.
  SimpleUrlFetcher(const HttpMessage& request, RequestBody body, bool reuse,
                   const FetchContext& context);
  ~SimpleUrlFetcher();
  SimpleUrlFetcher(const SimpleUrlFetcher&) = delete;
  SimpleUrlFetcher& operator=(const SimpleUrlFetcher&) = delete;

  // Up to out.size() bytes, waiting for them; 0 at the end. Raises the
  // fetch's failures (ConnectException, TimeoutException...).
  std::size_t Read(std::span<char> out);
  void PutBack(std::size_t count);
  // Keeps the response for the next request (true), or lets it stream
  // through without being kept (false).
  void KeepResponse(bool keep);
  void Abort();

  // The request head this fetcher sends (for tests and logs).
  static OriginRequest BuildOriginRequest(const HttpMessage& request, RequestBody body,
                                          const FetchContext& context);

 private:
  std::shared_ptr<RecentResponses> recent_;
  std::shared_ptr<FetchAgent> agent_;
  std::shared_ptr<const ResponseBytes> copy_;  // a cached page or a finished kept response
  std::uint64_t position_ = 0;
};

}  // namespace pellam::web
