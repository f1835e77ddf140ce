/*
 * Connects, receives and sends on TCP sockets without passing a caller's deadline by long. Each
 * operation first tries a call that does not block, and goes to WaitReady only when the kernel has
 * nothing ready. One absolute deadline is shared by all retries and by all addresses of a host, so
 * repeated attempts do not extend it. System errors become NetException with the errno kept, and
 * an expired wait becomes TimeoutException.
 */
#include "platform/net/socket_io.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "platform/net/net_exception.h"

namespace pellam {
namespace {

[[noreturn]] void ThrowErrno(const std::string& call, int error) {
  throw NetException(call + ": " + strerror(error), error);
}

// Waits until `fd` is ready for `events`; false when the deadline passed.
bool WaitReady(int fd, short events, SteadyTime deadline) {
  for (;;) {
    int timeout_ms = -1;
    if (deadline != kNoDeadline) {
      // Rounding up turns 0.4 ms left into a wait of 1 ms; rounding down would give 0 and report a
      // timeout too early.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      // The cap keeps the value within poll's int. If a capped wait runs out, the loop works out
      // the time left and waits again.
      timeout_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeout_ms);
    // Poll also returns here for an error or hang-up; the caller's next system call finds out
    // which.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) ThrowErrno("poll", errno);
  }
}

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Connects one address; the socket on success, an empty one with `error`
// set when that address failed.
UniqueFd ConnectOne(const addrinfo& address, SteadyTime deadline,
                    const std::atomic<bool>* cancelled, int& error) {
  UniqueFd fd(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       address.ai_protocol));
  if (!fd) ThrowErrno("socket", errno);
  if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) == 0) return fd;
  // After EINTR the connection attempt goes on in the background, so it is awaited just like
  // EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) {
    error = errno;
    return {};
  }
  // With a cancel flag the wait is cut in short slices that look at it.
  constexpr auto kSlice = std::chrono::milliseconds(50);
  for (;;) {
    if (cancelled && cancelled->load()) throw NetException("connect: cancelled", ECANCELED);
    const SteadyTime now = std::chrono::steady_clock::now();
    // With a flag and 120 ms left, the waits are 50, 50 and then about 20 ms. Only the last one
    // may end in a timeout; an earlier one that runs out just leads back to the flag.
    const bool last = !cancelled || deadline - now <= kSlice;
    if (WaitReady(fd.get(), POLLOUT, last ? deadline : now + kSlice)) break;
    if (last) throw TimeoutException("connect: timed out");
  }
  // Being writable means the attempt has ended, not that it succeeded; SO_ERROR holds its outcome.
  int so_error = 0;
  socklen_t length = sizeof so_error;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &so_error, &length) != 0) so_error = errno;
  if (so_error == 0) return fd;
  error = so_error;
  return {};
}

}  // namespace

SteadyTime DeadlineAfter(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return kNoDeadline;
  return std::chrono::steady_clock::now() + limit;
}

UniqueFd ConnectTcp(const std::string& host, std::uint16_t port, SteadyTime deadline,
                    const std::atomic<bool>* cancelled) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // A numeric address needs no look-up (and no query of the machine's
  // addresses, which AI_ADDRCONFIG makes).
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc == EAI_NONAME) {
    hints.ai_flags = AI_NUMERICSERV;
    rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (rc != 0 || !found) throw ResolveException(host + ": " + gai_strerror(rc));
  std::unique_ptr<addrinfo, AddrInfoFree> list(found);
  int error = ECONNREFUSED;
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    // A refused address only sets `error` and the next one is tried. A timeout or cancellation
    // throws and ends the whole search.
    UniqueFd fd = ConnectOne(*a, deadline, cancelled, error);
    if (fd) return fd;
  }
  // Reports the failure of the last address tried.
  ThrowErrno("connect to " + host + ":" + service, error);
}

std::size_t ReceiveSome(int fd, std::span<char> buffer, SteadyTime deadline) {
  for (;;) {
    // MSG_DONTWAIT keeps even a blocking socket from blocking here. Data already present is
    // returned even if the deadline has passed.
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowErrno("recv", errno);
    if (!WaitReady(fd, POLLIN, deadline)) throw TimeoutException("recv: timed out");
  }
}

void SendAll(int fd, std::string_view data, SteadyTime deadline) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      // The kernel may take only part: if 4 of 10 bytes went out, the loop continues with the
      // remaining 6.
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowErrno("send", errno);
    if (!WaitReady(fd, POLLOUT, deadline)) throw TimeoutException("send: timed out");
  }
}

}  // namespace pellam
