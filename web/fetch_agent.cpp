#include "web/fetch_agent.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"
#include "web/fetch_exceptions.h"
#include "web/recent_responses.h"

namespace pellam::web {
namespace {

constexpr std::size_t kStreamingLimit = 4 * 1024 * 1024;

}  // namespace

FetchAgent::FetchAgent(std::string key, FetchLimits limits, RecentResponses* recent)
    : key_(std::move(key)), limits_(limits), recent_(recent) {}

FetchAgent::~FetchAgent() = default;

std::shared_ptr<FetchAgent> FetchAgent::Start(std::string key, OriginRequest request,
                                              FetchLimits limits, RecentResponses* recent) {
  std::shared_ptr<FetchAgent> agent(new FetchAgent(std::move(key), limits, recent));
  agent->readers_ = 1;
  std::thread([agent, request = std::move(request)]() mutable {
    agent->Run(std::move(request));
  }).detach();
  return agent;
}

void FetchAgent::Run(OriginRequest request) {
  std::exception_ptr error;
  try {
    UniqueFd origin;
    // Forgets the descriptor for Abort before it is closed, on every path.
    struct Forget {
      FetchAgent* agent;
      ~Forget() {
        std::lock_guard lock(agent->mutex_);
        agent->origin_fd_ = -1;
      }
    } forget{this};
    try {
      origin = ConnectTcp(request.host, request.port, DeadlineAfter(limits_.connect));
    } catch (const TimeoutException&) {
      throw;
    } catch (const NetException& e) {
      throw FailedToConnectException(request.host, e.what());
    }
    {
      std::lock_guard lock(mutex_);
      if (aborted_) throw ConnectException(request.host, "stopped");
      origin_fd_ = origin.get();
    }
    try {
      SendRequest(origin.get(), request);
      std::string block(32 * 1024, '\0');
      for (;;) {
        const std::size_t n = ReceiveSome(origin.get(), block, DeadlineAfter(limits_.idle));
        std::unique_lock lock(mutex_);
        if (aborted_) throw ConnectException(request.host, "stopped");
        if (n == 0) break;
        received_.append(block.data(), n);
        changed_.notify_all();
        changed_.wait(
            lock, [&] { return aborted_ || !streaming_ || received_.size() < kStreamingLimit; });
      }
    } catch (const TimeoutException&) {
      throw;
    } catch (const NetException& e) {
      throw ConnectException(request.host, e.what());
    }
  } catch (...) {
    error = std::current_exception();
  }
  Finish(error);
}

void FetchAgent::SendRequest(int origin, OriginRequest& request) {
  const SteadyTime deadline = DeadlineAfter(limits_.idle);
  SendAll(origin, request.head, deadline);
  RequestBody& body = request.body;
  std::uint64_t left = body.length.value_or(UINT64_MAX);
  std::string_view start = body.start;
  if (start.size() > left) start = start.substr(0, left);
  SendAll(origin, start, deadline);
  left -= start.size();
  if (!body.source) return;
  std::string block(32 * 1024, '\0');
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    const std::size_t n =
        ReceiveSome(body.source.get(), std::span(block.data(), want), DeadlineAfter(limits_.idle));
    if (n == 0) {
      if (body.length) throw ConnectException("browser", "request body cut short");
      break;
    }
    SendAll(origin, std::string_view(block.data(), n), DeadlineAfter(limits_.idle));
    left -= n;
  }
  body.source.reset();
}

void FetchAgent::Finish(std::exception_ptr error) {
  // The table's lock comes before the agent's.
  if (recent_) recent_->Finished(this, !error);
  std::lock_guard lock(mutex_);
  if (!error_ && error) error_ = error;
  done_ = true;
  changed_.notify_all();
}

std::size_t FetchAgent::Read(std::uint64_t position, std::span<char> out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (error_) std::rethrow_exception(error_);
    const std::uint64_t end = dropped_ + received_.size();
    if (position < end && position >= dropped_) {
      if (streaming_ && position > dropped_) {
        received_.erase(0, static_cast<std::size_t>(position - dropped_));
        dropped_ = position;
        changed_.notify_all();
      }
      const std::size_t offset = static_cast<std::size_t>(position - dropped_);
      const std::size_t n = std::min(out.size(), received_.size() - offset);
      std::memcpy(out.data(), received_.data() + offset, n);
      return n;
    }
    if (position < dropped_) throw ConnectException(key_, "read behind the kept bytes");
    if (done_) return 0;
    if (aborted_) throw ConnectException(key_, "stopped");
    changed_.wait(lock);
  }
}

std::string FetchAgent::Bytes() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void FetchAgent::AddReader() {
  std::lock_guard lock(mutex_);
  ++readers_;
  streaming_ = false;
}

int FetchAgent::RemoveReader() {
  std::lock_guard lock(mutex_);
  return --readers_;
}

void FetchAgent::SetStreaming() {
  std::lock_guard lock(mutex_);
  if (readers_ == 1 && dropped_ == 0) streaming_ = true;
}

void FetchAgent::Abort() {
  std::lock_guard lock(mutex_);
  if (done_) return;
  aborted_ = true;
  if (!error_) error_ = std::make_exception_ptr(ConnectException(key_, "stopped"));
  if (origin_fd_ >= 0) ::shutdown(origin_fd_, SHUT_RDWR);
  changed_.notify_all();
}

}  // namespace pellam::web
