#include "web/connect_tunnel.h"

#include <poll.h>

#include <array>
#include <charconv>

#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"
#include "web/connection_socket.h"
#include "web/fetch_exceptions.h"
#include "web/http_status_exception.h"
#include "web/proxy_prefs.h"

namespace pellam::web {
namespace {

constexpr std::uint16_t kHttpsPort = 443;

bool PortAllowed(std::uint16_t port) {
  if (port == kHttpsPort) return true;
  const std::string listed = ReadTunnelPorts();
  std::string_view rest = listed;
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_of("0123456789");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error == std::errc() && value == port) return true;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  }
  return false;
}

}  // namespace

TunnelTarget ParseTunnelTarget(std::string_view authority) {
  TunnelTarget target;
  std::string_view port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) throw HttpStatusException(400, "malformed CONNECT target");
    target.host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) throw HttpStatusException(400, "malformed CONNECT target");
      port = after.substr(1);
    }
  } else {
    const std::size_t colon = authority.rfind(':');
    target.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (target.host.empty() || target.host.find_first_of("/@ ") != std::string::npos) {
    throw HttpStatusException(400, "malformed CONNECT target");
  }
  if (!port.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
      throw HttpStatusException(400, "malformed CONNECT target");
    }
    target.port = static_cast<std::uint16_t>(value);
  }
  return target;
}

void ConnectTunnel::Run(ConnectionSocket& browser, std::string_view authority,
                        std::string_view early) {
  const TunnelTarget target = ParseTunnelTarget(authority);
  if (!PortAllowed(target.port)) {
    throw HttpStatusException(403, "This proxy tunnels to port 443 and the ports its settings list only.");
  }
  UniqueFd host;
  try {
    host = ConnectTcp(target.host, target.port, DeadlineAfter(limits_.connect), &cancelled_);
  } catch (const TimeoutException& e) {
    throw FailedToConnectException(target.host, e.what());
  } catch (const NetException& e) {
    throw FailedToConnectException(target.host, e.what());
  }
  browser.Send("HTTP/1.0 200 Connection established\r\n\r\n");
  if (!early.empty()) SendAll(host.get(), early, DeadlineAfter(limits_.send));

  std::array<char, 16 * 1024> block;
  std::array<pollfd, 2> fds{pollfd{browser.fd(), POLLIN, 0}, pollfd{host.get(), POLLIN, 0}};
  for (;;) {
    fds[0].revents = fds[1].revents = 0;
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(limits_.idle.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw NetException("poll", errno);
    }
    if (ready == 0) return;  // silent both ways for the idle limit
    if (browser.stopped()) return;
    for (std::size_t from = 0; from < 2; ++from) {
      if (fds[from].revents == 0) continue;
      // Either side's end, or failure, ends the tunnel.
      std::size_t n = 0;
      try {
        n = ReceiveSome(fds[from].fd, block, DeadlineAfter(limits_.send));
      } catch (const NetException&) {
        return;
      }
      if (n == 0) return;
      const std::string_view data(block.data(), n);
      if (from == 0) {
        try {
          SendAll(host.get(), data, DeadlineAfter(limits_.send));
        } catch (const NetException&) {
          return;
        }
      } else {
        browser.Send(data);
      }
    }
  }
}

}  // namespace pellam::web
