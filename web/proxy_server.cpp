#include "web/proxy_server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "web/worker_threads.h"

namespace pellam::web {
namespace {

// Descriptors a connection may hold at once: the browser's socket, the
// origin's, and the socket that looks up the peer's owner.
constexpr rlim_t kDescriptorsPerConnection = 3;
// Descriptors the rest of the process keeps (bus, registry, listener, files).
constexpr rlim_t kReservedDescriptors = 64;

// Raises the soft limit of open descriptors to the hard one; the soft limit
// now in force.
rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return raised.rlim_cur;
  }
  return limit.rlim_cur;
}

std::size_t ConnectionCap(std::size_t asked) {
  const rlim_t descriptors = RaiseDescriptorLimit();
  const rlim_t fit = descriptors > kReservedDescriptors + kDescriptorsPerConnection
                         ? (descriptors - kReservedDescriptors) / kDescriptorsPerConnection
                         : 1;
  const auto cap = static_cast<std::size_t>(std::min<rlim_t>(fit, SIZE_MAX));
  return asked == 0 ? cap : std::min(asked, cap);
}

}  // namespace

ProxyServer::ProxyServer(const ProxyOptions& options)
    : max_connections_(ConnectionCap(options.max_connections)),
      listener_(options.first_port, options.ports_to_try) {
  context_.limits = options.limits;
  context_.fetch = {options.cache, options.recent, options.limits.fetch, listener_.port()};
  context_.allowed_uid = ::getuid();
  listener_thread_ = std::thread([this] { Listen(); });
}

ProxyServer::~ProxyServer() {
  Stop();
}

std::size_t ProxyServer::live_connections() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

void ProxyServer::Listen() {
  for (;;) {
    UniqueFd fd;
    try {
      fd = listener_.Accept();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "proxy: the listener ended: %s\n", e.what());
      return;
    }
    if (!fd) return;
    auto connection = std::make_shared<HttpConnection>(std::move(fd), context_);
    bool full = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      full = live_.size() >= max_connections_;
      if (!full) live_.insert(connection);
    }
    if (full) {
      connection->RefuseBusy();
      continue;
    }
    try {
      WorkerThreads().Post([this, connection] { Serve(connection); });
    } catch (const std::system_error&) {
      // No thread for it: this connection is dropped, the next may fare better.
      std::lock_guard lock(mutex_);
      live_.erase(connection);
    }
  }
}

void ProxyServer::Serve(const std::shared_ptr<HttpConnection>& connection) {
  connection->Run();
  std::lock_guard lock(mutex_);
  live_.erase(connection);
  if (live_.empty()) all_ended_.notify_all();
}

void ProxyServer::Stop() {
  listener_.Shutdown();
  if (listener_thread_.joinable()) listener_thread_.join();
  std::unique_lock lock(mutex_);
  stopping_ = true;
  for (const auto& connection : live_) connection->Stop();
  all_ended_.wait(lock, [&] { return live_.empty(); });
}

}  // namespace pellam::web
