/*
 * One thread accepts connections and gives each its own thread, which runs Serve once: read a
 * request, record it, ask the handler, send, close. mutex_ guards the recorded heads and bodies,
 * which tests read through copies, while the request count is atomic.
 */
#include "web/testing/test_origin.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/net/socket_io.h"
#include "platform/text/char_class.h"

namespace pellam::web::testing {

TestOrigin::TestOrigin(Handler handler) : handler_(std::move(handler)), listener_(0, 1) {
  acceptor_ = std::thread([this] {
    for (;;) {
      UniqueFd fd = listener_.Accept();
      if (!fd) return;
      std::lock_guard lock(mutex_);
      open_.push_back(fd.get());
      // release hands the descriptor over to the new thread, where Serve wraps it again so that it
      // is closed on every way out.
      threads_.emplace_back([this, raw = fd.release()] { Serve(raw); });
    }
  });
}

// The acceptor is joined first, so that no connection thread is added while the list is walked.
// The shutdowns wake Serve calls that wait without a deadline and would otherwise block the joins.
TestOrigin::~TestOrigin() {
  ending_.store(true);
  listener_.Shutdown();
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  // The lock is not held here, because a Serve call may still need it to record its request.
  for (auto& t : threads_) t.join();
}

std::string TestOrigin::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<std::string> TestOrigin::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

std::vector<std::string> TestOrigin::bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

std::string TestOrigin::Response(const std::string& type, const std::string& body,
                                 const std::string& status) {
  return "HTTP/1.0 " + status + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void TestOrigin::Serve(int raw) {
  UniqueFd fd(raw);
  std::string received;
  char block[16384];
  std::size_t head_end;
  try {
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
      const std::size_t n = ReceiveSome(fd.get(), block, kNoDeadline);
      // A connection that closes before its head is complete is neither counted nor recorded.
      if (n == 0) return;
      received.append(block, n);
    }
    std::string head = received.substr(0, head_end + 4);
    std::string body = received.substr(head_end + 4);
    const std::string lower = AsciiToLower(head);
    const auto length_at = lower.find("\r\ncontent-length:");
    // The 17 is the length of the searched text, line break and colon included. The offset found
    // in the lowercase copy holds for head too, and strtoull skips the blank after the colon.
    const std::size_t length = length_at == std::string::npos
                                   ? 0
                                   : std::strtoull(head.c_str() + length_at + 17, nullptr, 10);
    while (body.size() < length) {
      const std::size_t n = ReceiveSome(fd.get(), block, kNoDeadline);
      if (n == 0) break;
      body.append(block, n);
    }
    ++requests_;
    {
      std::lock_guard lock(mutex_);
      // Recording comes before the handler runs, so a test that has its answer finds the request
      // here.
      heads_.push_back(head);
      bodies_.push_back(body);
    }
    const OriginAction action = handler_(head, body);
    if (action.silent) {
      // Input is thrown away until the peer closes or the destructor shuts the socket down.
      while (ReceiveSome(fd.get(), block, kNoDeadline) != 0) {
      }
      return;
    }
    if (action.trickle) {
      // One byte per send, so that every read of the proxy gets one.
      const int on = 1;
      ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      for (const char byte : action.bytes) SendAll(fd.get(), std::string_view(&byte, 1), kNoDeadline);
    } else {
      SendAll(fd.get(), action.bytes, kNoDeadline);
    }
    if (action.reset_after) {
      // Lingering with a time of zero makes the close at return send a reset and discard unsent
      // data.
      linger hard{1, 0};
      ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
  } catch (...) {
    // The proxy went away; the test looks at what it got.
  }
}

}  // namespace pellam::web::testing
