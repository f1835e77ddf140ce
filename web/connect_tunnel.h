// ConnectTunnel: the answer to a CONNECT request (how a browser reaches an
// HTTPS site through the proxy): connects to the named host, answers
// "200 Connection established" and relays bytes both ways, untouched and
// unkept, until either side closes. Port 443 only, or a port the proxy
// setting "ProxyPrefs_TunnelPorts" lists. A connection that is silent both
// ways for the idle limit ends, and so does one whose browser socket is
// stopped (the proxy switched off).
//
// Threading: Run on the connection's thread; Cancel from any thread ends
// a connect under way (the relay ends through the stopped browser socket).
// Raises HttpStatusException (400 for a malformed target, 403 for a port
// not allowed), FailedToConnectException, TimeoutException and
// BrowserSocketException, as the request road answers them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellam::web {

class ConnectionSocket;

struct TunnelLimits {
  std::chrono::milliseconds connect{std::chrono::seconds(15)};
  std::chrono::milliseconds idle{std::chrono::minutes(5)};
  std::chrono::milliseconds send{std::chrono::seconds(60)};
};

struct TunnelTarget {
  std::string host;  // without brackets for an IPv6 literal
  std::uint16_t port = 443;
};

// The host and port of a CONNECT request's target ("host:443",
// "[::1]:8443"); raises HttpStatusException (400) when it is malformed.
TunnelTarget ParseTunnelTarget(std::string_view authority);

class ConnectTunnel {
 public:
  explicit ConnectTunnel(const TunnelLimits& limits) : limits_(limits) {}

  // `early` holds what the browser sent after the request head: it goes to
  // the host first.
  void Run(ConnectionSocket& browser, std::string_view authority, std::string_view early);
  void Cancel() { cancelled_.store(true); }

 private:
  TunnelLimits limits_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace pellam::web
