#include "web/proxy_server.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "web/worker_threads.h"

namespace pellam::web {

ProxyServer::ProxyServer(const ProxyOptions& options)
    : listener_(options.first_port, options.ports_to_try) {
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
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      live_.insert(connection);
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
