#include "web/connection_socket.h"

#include <sys/socket.h>

namespace pellam::web {

ConnectionSocket::ConnectionSocket(UniqueFd fd, std::chrono::milliseconds send_limit)
    : fd_(std::move(fd)), send_limit_(send_limit) {}

std::size_t ConnectionSocket::Receive(std::span<char> buffer, SteadyTime deadline) {
  if (stopped_.load()) throw BrowserSocketException("connection stopped", 0);
  try {
    return ReceiveSome(fd_.get(), buffer, deadline);
  } catch (const TimeoutException&) {
    throw;
  } catch (const NetException& e) {
    throw BrowserSocketException(e.what(), e.error_number());
  }
}

void ConnectionSocket::Send(std::string_view data) {
  if (data.empty()) return;
  if (stopped_.load()) throw BrowserSocketException("connection stopped", 0);
  sent_any_ = true;
  try {
    SendAll(fd_.get(), data, DeadlineAfter(send_limit_));
  } catch (const NetException& e) {
    throw BrowserSocketException(e.what(), e.error_number());
  }
}

void ConnectionSocket::SendInterim(std::string_view data) {
  const bool sent_before = sent_any_;
  Send(data);
  sent_any_ = sent_before;
}

void ConnectionSocket::Stop() {
  std::lock_guard lock(mutex_);
  stopped_.store(true);
  if (fd_) ::shutdown(fd_.get(), SHUT_RDWR);
}

void ConnectionSocket::Close() {
  std::lock_guard lock(mutex_);
  fd_.reset();
}

}  // namespace pellam::web
