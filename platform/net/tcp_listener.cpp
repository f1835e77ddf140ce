/*
 * Opens a loopback listening socket in the constructor and hands out connections from Accept until
 * Shutdown. The two methods share the atomic flag and the descriptor: Shutdown sets the flag
 * before waking the socket, and Accept looks at the flag again after every accept4 call, whether
 * it succeeded or failed.
 */
#include "platform/net/tcp_listener.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <string>

#include "platform/net/net_exception.h"

namespace pellam {
namespace {

[[noreturn]] void ThrowErrno(const std::string& call, int error) {
  throw NetException(call + ": " + strerror(error), error);
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// Errors of accept() that concern one connection, or a shortage that
// passes: the listener waits a little and goes on.
bool IsPassing(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

TcpListener::TcpListener(std::uint16_t first_port, int ports_to_try, int backlog) {
  fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd_) ThrowErrno("socket", errno);
  const int on = 1;
  ::setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int tried = 0;
  for (unsigned port = first_port;; ++port, ++tried) {
    // The port is wider than 16 bits so that it can reach 65536 instead of wrapping to 0. Starting
    // at 65534 with 5 tries, 65534 and 65535 are tried before this throws.
    if (tried >= ports_to_try || port > 65535) {
      throw NetException("bind: no free port from " + std::to_string(first_port), EADDRINUSE);
    }
    const sockaddr_in address = Loopback(static_cast<std::uint16_t>(port));
    if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      break;
    }
    // Port 0 already lets the system choose, so going on to port 1 would make no sense.
    if (errno != EADDRINUSE || first_port == 0) ThrowErrno("bind", errno);
  }
  if (::listen(fd_.get(), backlog) != 0) ThrowErrno("listen", errno);
  // The port is read back from the socket because for port 0 only the system knows it.
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    ThrowErrno("getsockname", errno);
  }
  port_ = ntohs(bound.sin_port);
}

UniqueFd TcpListener::Accept() {
  while (!shut_down_.load()) {
    const int fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      // Shutdown may have come while accept4 was returning a connection; that connection is closed
      // rather than handed out.
      if (shut_down_.load()) {
        ::close(fd);
        break;
      }
      return UniqueFd(fd);
    }
    const int error = errno;
    // The flag comes before the error, since a shut-down socket makes accept4 fail with an error
    // that IsPassing does not list.
    if (shut_down_.load()) break;
    if (!IsPassing(error)) ThrowErrno("accept", error);
    // A 20 ms pause keeps a lasting shortage, such as EMFILE, from spinning the loop. An
    // interrupted call is simply repeated at once.
    if (error != EINTR) ::poll(nullptr, 0, 20);
  }
  return {};
}

void TcpListener::Shutdown() {
  shut_down_.store(true);
  // Wakes a thread blocked in accept(); the descriptor stays open.
  ::shutdown(fd_.get(), SHUT_RDWR);
}

}  // namespace pellam
