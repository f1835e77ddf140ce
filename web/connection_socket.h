// ConnectionSocket: the browser's side of one proxy connection. The owning
// connection thread receives and sends through it and closes it; any other
// thread may Stop it, which shuts the socket down (a blocked receive or
// send then ends) but leaves the descriptor open, so that it cannot be
// reused for another connection while the owner still uses its number. It
// remembers whether any byte was sent, which decides whether a failure can
// still be answered with a status line.
//
// Threading: Receive, Send and Close on the owning thread; Stop from any.
// Not guaranteed: bytes handed to Send before a Stop reach the browser.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <span>
#include <string_view>

#include "platform/base/unique_fd.h"
#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"

namespace pellam::web {

// A failure of the browser's socket (it went away, was stopped or did not
// take the data in time): nothing more can be sent to it.
class BrowserSocketException : public NetException {
 public:
  using NetException::NetException;
};

class ConnectionSocket {
 public:
  ConnectionSocket(UniqueFd fd, std::chrono::milliseconds send_limit);

  int fd() const { return fd_.get(); }
  // 0 at the end; raises TimeoutException when nothing came by the
  // deadline, BrowserSocketException on failure.
  std::size_t Receive(std::span<char> buffer, SteadyTime deadline);
  // Each call must be taken by the browser within the send limit; raises
  // BrowserSocketException.
  void Send(std::string_view data);
  // An interim answer ("100 Continue"), after which a final status line
  // may still follow.
  void SendInterim(std::string_view data);
  bool sent_any() const { return sent_any_; }

  void Stop();
  bool stopped() const { return stopped_.load(); }
  void Close();

 private:
  UniqueFd fd_;
  std::chrono::milliseconds send_limit_;
  bool sent_any_ = false;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;  // orders Stop's shutdown before Close's close
};

}  // namespace pellam::web
