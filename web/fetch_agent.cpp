/*
 * Fetches one response from an origin server into a buffer that readers copy from by byte
 * position. The first step connects and sends the request, each later one receives a block. A lone
 * reader runs the steps inside Read; once another joins or the response is to be kept, a worker
 * thread runs them and readers wait. driving_ admits one thread at a time to the socket and
 * request, while mutex_ guards the state shared with readers.
 */
#include "web/fetch_agent.h"

#include <sys/socket.h>

#include <algorithm>

#include "platform/net/net_exception.h"
#include "platform/net/socket_io.h"
#include "web/fetch_exceptions.h"
#include "web/recent_responses.h"
#include "web/worker_threads.h"

namespace pellam::web {

FetchAgent::FetchAgent(std::string key, OriginRequest request, FetchLimits limits,
                       std::weak_ptr<RecentResponses> recent)
    : key_(std::move(key)),
      limits_(limits),
      recent_(std::move(recent)),
      request_(std::move(request)) {}

FetchAgent::~FetchAgent() = default;

// The caller counts as the first reader. Nothing is connected until it reads or the fetch moves to
// the background.
std::shared_ptr<FetchAgent> FetchAgent::Start(std::string key, OriginRequest request,
                                              FetchLimits limits,
                                              const std::shared_ptr<RecentResponses>& recent) {
  std::shared_ptr<FetchAgent> agent(
      new FetchAgent(std::move(key), std::move(request), limits, recent));
  agent->readers_ = 1;
  return agent;
}

bool FetchAgent::Step() {
  const std::string& host = request_.host;
  if (!connected_) {
    try {
      origin_ = ConnectTcp(host, request_.port, DeadlineAfter(limits_.connect), &cancel_connect_);
    } catch (const TimeoutException&) {
      throw;
    } catch (const NetException& e) {
      throw FailedToConnectException(host, e.what());
    }
    {
      // Checking aborted_ and publishing the descriptor under one lock leaves no gap: Abort either
      // came first and is seen here, or finds a descriptor to shut down.
      std::lock_guard lock(mutex_);
      if (aborted_) throw ConnectException(host, "stopped");
      origin_fd_ = origin_.get();
    }
    connected_ = true;
    try {
      SendRequest();
    } catch (const TimeoutException&) {
      throw;
    } catch (const NetException& e) {
      throw ConnectException(host, e.what());
    }
    return true;
  }
  char block[32 * 1024];
  std::size_t n;
  try {
    n = ReceiveSome(origin_.get(), block, DeadlineAfter(limits_.idle));
  } catch (const TimeoutException&) {
    throw;
  } catch (const NetException& e) {
    throw ConnectException(host, e.what());
  }
  bool outgrown = false;
  {
    std::lock_guard lock(mutex_);
    if (aborted_) throw ConnectException(host, "stopped");
    if (n == 0) return false;
    received_->Append(std::string_view(block, n));
    // Zero means no limit, and clearing it makes the overflow count once. With a limit of 1000,
    // 1000 bytes still fit and 1001 do not.
    if (keep_limit_ != 0 && received_->end() > keep_limit_) {
      keep_limit_ = 0;
      outgrown = true;
    }
    changed_.notify_all();
  }
  if (outgrown) OutgrowTable();
  return true;
}

// Takes the response out of the table, then decides by its readers: with none the exception ends
// the fetch, with one that reader takes over the steps, with more the worker goes on and the bytes
// stay.
void FetchAgent::OutgrowTable() {
  // The table's lock comes before the agent's.
  if (const std::shared_ptr<RecentResponses> recent = recent_.lock()) recent->Finished(this, false);
  std::lock_guard lock(mutex_);
  if (readers_ == 0) throw ConnectException(key_, "too large to keep, and nobody reads it");
  if (readers_ == 1) {
    // The reader drives it again, as fast as it reads, dropping what it read.
    background_ = false;
    streaming_ = true;
  }
}

// Turns an exception into the end of the fetch, so that readers get it through error_ and it does
// not escape on a worker thread.
bool FetchAgent::StepOrEnd() {
  std::exception_ptr error;
  try {
    if (Step()) return true;
  } catch (...) {
    error = std::current_exception();
  }
  Finish(error);
  return false;
}

void FetchAgent::SendRequest() {
  const SteadyTime deadline = DeadlineAfter(limits_.idle);
  SendAll(origin_.get(), request_.head, deadline);
  RequestBody& body = request_.body;
  // Without a length the body runs until the source ends. With a length of 10 and 4 bytes in
  // start, 6 more come from the source; a start of 12 bytes is cut to 10.
  std::uint64_t left = body.length.value_or(UINT64_MAX);
  std::string_view start = body.start;
  if (start.size() > left) start = start.substr(0, left);
  SendAll(origin_.get(), start, deadline);
  left -= start.size();
  if (body.source) {
    std::string block(32 * 1024, '\0');
    while (left > 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      const std::size_t n = ReceiveSome(body.source.get(), std::span(block.data(), want),
                                        DeadlineAfter(limits_.idle));
      if (n == 0) {
        if (body.length) throw ConnectException("browser", "request body cut short");
        break;
      }
      SendAll(origin_.get(), std::string_view(block.data(), n), DeadlineAfter(limits_.idle));
      left -= n;
    }
  }
  request_ = OriginRequest{request_.host, request_.port, {}, {}};
}

void FetchAgent::Finish(std::exception_ptr error) {
  // The table's lock comes before the agent's. A table ended before the
  // fetch (its proxy stopped) is told nothing.
  if (const std::shared_ptr<RecentResponses> recent = recent_.lock())
    recent->Finished(this, !error);
  {
    std::lock_guard lock(mutex_);
    if (!error_ && error) error_ = error;
    done_ = true;
    // Withdrawn before the socket is closed below, so that Abort cannot shut down a descriptor
    // number the system has reused.
    origin_fd_ = -1;
    changed_.notify_all();
  }
  origin_.reset();
}

void FetchAgent::RunInBackground() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !driving_; });
      if (done_ || !background_) return;
      driving_ = true;
    }
    const bool more = StepOrEnd();
    std::lock_guard lock(mutex_);
    driving_ = false;
    changed_.notify_all();
    if (!more) return;
  }
}

std::size_t FetchAgent::Read(std::uint64_t position, std::span<char> out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (error_) std::rethrow_exception(error_);
    if (position < received_->end() && position >= received_->begin()) {
      // Asking for this position shows that the one reader is done with what lies before it; a
      // later read further back throws.
      if (streaming_) received_->DropBefore(position);
      return received_->CopyOut(position, out);
    }
    if (position < received_->begin()) throw ConnectException(key_, "read behind the kept bytes");
    if (done_) return 0;
    if (aborted_) throw ConnectException(key_, "stopped");
    if (background_ || driving_) {
      changed_.wait(lock);
      continue;
    }
    // The one reader does the work itself.
    driving_ = true;
    lock.unlock();
    StepOrEnd();
    lock.lock();
    driving_ = false;
    changed_.notify_all();
  }
}

std::shared_ptr<const ResponseBytes> FetchAgent::Bytes() const {
  return received_;
}

void FetchAgent::AddReader() {
  {
    std::lock_guard lock(mutex_);
    ++readers_;
    // Stops further dropping for the newcomer's sake; bytes already dropped do not come back.
    streaming_ = false;
  }
  ContinueInBackground();
}

bool FetchAgent::KeepUpTo(std::uint64_t limit) {
  {
    std::lock_guard lock(mutex_);
    if (streaming_ || received_->end() > limit) return false;
    keep_limit_ = limit;
  }
  ContinueInBackground();
  return true;
}

void FetchAgent::ContinueInBackground() {
  {
    std::lock_guard lock(mutex_);
    if (background_ || done_) return;
    background_ = true;
  }
  // Keeps the agent alive until the worker is finished, even if its other owners let go.
  std::shared_ptr<FetchAgent> self = shared_from_this();
  WorkerThreads().Post([self] { self->RunInBackground(); });
}

int FetchAgent::RemoveReader() {
  std::lock_guard lock(mutex_);
  return --readers_;
}

void FetchAgent::SetStreaming() {
  std::lock_guard lock(mutex_);
  if (readers_ == 1 && !background_ && received_->begin() == 0) streaming_ = true;
}

// Ends each kind of wait: the flag for a connect, the shutdown for a send or receive on the
// origin, the notification for readers. Closing the socket is left to the stepping thread. A
// finished fetch is untouched, so its bytes stay readable.
void FetchAgent::Abort() {
  std::lock_guard lock(mutex_);
  if (done_) return;
  aborted_ = true;
  cancel_connect_ = true;
  if (!error_) error_ = std::make_exception_ptr(ConnectException(key_, "stopped"));
  if (origin_fd_ >= 0) ::shutdown(origin_fd_, SHUT_RDWR);
  changed_.notify_all();
}

}  // namespace pellam::web
