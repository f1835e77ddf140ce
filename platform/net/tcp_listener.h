// TcpListener: a listening TCP socket on 127.0.0.1 only. It binds the first
// free port from a starting port upward (a port another socket holds is
// skipped; any other bind error, or running out of ports to try, fails at
// once), and hands out accepted connections until it is shut down.
//
// Threading: Accept on one thread; Shutdown from any thread (it wakes a
// blocked Accept, which then returns an empty socket). The descriptor is
// closed by the destructor only, so Shutdown never races with its reuse.
// Not guaranteed: which of several free ports another process takes first.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/unique_fd.h"

namespace pellam {

class TcpListener {
 public:
  // Listens on 127.0.0.1, on `first_port` or the next free port above it
  // (at most `ports_to_try` ports; port 0 lets the system choose). Raises
  // NetException when no port could be bound or listen failed.
  TcpListener(std::uint16_t first_port, int ports_to_try, int backlog = 128);

  std::uint16_t port() const { return port_; }

  // The next connection (non-blocking, close-on-exec). Errors that concern
  // one connection or a passing shortage (aborted handshakes, out of
  // descriptors or buffers) are waited out and retried. An empty socket
  // once Shutdown was called; raises NetException on any other error.
  UniqueFd Accept();

  void Shutdown();
  bool shut_down() const { return shut_down_.load(); }

 private:
  UniqueFd fd_;
  std::uint16_t port_ = 0;
  std::atomic<bool> shut_down_{false};
};

}  // namespace pellam
