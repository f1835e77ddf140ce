// TestOrigin: a small HTTP origin server on 127.0.0.1 for the proxy's
// tests. Each connection is read up to the end of its head and of a body
// of the given Content-Length, recorded, and answered by the handler; the
// handler may also hold the connection silent or cut it off.
// Threading: the handler runs on the origin's connection threads.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_listener.h"

namespace pellam::web::testing {

struct OriginAction {
  std::string bytes;         // sent as they are
  bool reset_after = false;  // then the connection is reset instead of closed
  bool silent = false;       // nothing is sent; the connection stays open until the end
  bool trickle = false;      // sent one byte at a time
};

class TestOrigin {
 public:
  using Handler = std::function<OriginAction(const std::string& head, const std::string& body)>;
  explicit TestOrigin(Handler handler);
  ~TestOrigin();

  std::uint16_t port() const { return listener_.port(); }
  std::string Url(const std::string& path) const;
  std::vector<std::string> heads() const;
  std::vector<std::string> bodies() const;
  int requests() const { return requests_.load(); }

  static std::string Response(const std::string& type, const std::string& body,
                              const std::string& status = "200 OK");

 private:
  void Serve(int fd);

  Handler handler_;
  TcpListener listener_;
  std::atomic<int> requests_{0};
  std::atomic<bool> ending_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_, bodies_;
  std::vector<std::thread> threads_;
  std::vector<int> open_;
  std::thread acceptor_;
};

}  // namespace pellam::web::testing
