// ProxyServer: the proxy's listener on 127.0.0.1 and its connections. The
// constructor binds the first free port from the starting port upward and
// listens, so it returns listening or raises (NetException): a caller is
// never left waiting for a listener that failed. Each accepted connection
// is served on a thread of its own (HttpConnection). The constructor raises
// the process's soft limit of open descriptors to its hard limit; the
// connections served at once stay below what that limit allows (and below
// max_connections when set), and one more is answered 503 at once. Stop closes the
// listener, stops every live connection and waits until all have ended.
//
// Threading: construct, Stop and destroy on one thread; the rest from any.
// Not guaranteed: that a connection accepted while Stop runs is answered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/net/tcp_listener.h"
#include "web/http_connection.h"

namespace pellam::web {

struct ProxyOptions {
  std::uint16_t first_port = 8080;
  int ports_to_try = 100;
  std::size_t max_connections = 0;  // 0: as many as the descriptor limit allows
  ProxyLimits limits;
  PageCacheStore* cache = nullptr;
  std::shared_ptr<RecentResponses> recent;
};

class ProxyServer {
 public:
  explicit ProxyServer(const ProxyOptions& options);
  ~ProxyServer();
  ProxyServer(const ProxyServer&) = delete;
  ProxyServer& operator=(const ProxyServer&) = delete;

  std::uint16_t port() const { return listener_.port(); }
  std::size_t live_connections() const;
  std::size_t max_connections() const { return max_connections_; }
  void Stop();

 private:
  void Listen();
  void Serve(const std::shared_ptr<HttpConnection>& connection);

  ConnectionContext context_;
  std::size_t max_connections_;
  TcpListener listener_;
  mutable std::mutex mutex_;
  std::condition_variable all_ended_;
  std::set<std::shared_ptr<HttpConnection>> live_;
  bool stopping_ = false;
  std::thread listener_thread_;
};

}  // namespace pellam::web
