#include "platform/com/transport/apartment_context.h"

#include <sys/epoll.h>

#include <algorithm>
#include <vector>

#include "platform/com/bus/bus_connection.h"
#include "platform/com/co_runtime.h"
#include "platform/sys/message_queue.h"
#include "platform/sys/thread_pool.h"

namespace pellam {
namespace {

thread_local std::shared_ptr<ApartmentContext> t_single_threaded;

// Threads beyond the calls other processes may have running here at once:
// calls they park (in callbacks nobody answers) never take these, which
// serve the releases and the process's own work.
constexpr std::size_t kReservedThreads = 64;

// The threads that serve the multithreaded apartment. They grow while calls
// block on each other, where a fixed pool would starve, and end after 20
// seconds without work. Never destroyed: at exit, threads may still be inside
// calls that will not return, and waiting for them would hang the exit.
ThreadPool& MultithreadedPool() {
  static auto* pool = new ThreadPool({.max_threads = bus::kMaxCallsRunning + kReservedThreads,
                                      .idle_exit = std::chrono::seconds(20)});
  return *pool;
}

}  // namespace

std::shared_ptr<ApartmentContext> ApartmentContext::Multithreaded() {
  // Never destroyed: the bus thread may still post to it while the process
  // exits.
  static const auto* mta = new std::shared_ptr<ApartmentContext>(
      std::make_shared<ApartmentContext>(Kind::kMultithreaded));
  return *mta;
}

std::shared_ptr<ApartmentContext> ApartmentContext::Current() {
  if (CurrentApartment() != Apartment::kSingleThreaded) return Multithreaded();
  if (!t_single_threaded)
    t_single_threaded = std::make_shared<ApartmentContext>(Kind::kSingleThreaded);
  return t_single_threaded;
}

void ApartmentContext::LeaveCurrent() {
  if (!t_single_threaded) return;
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(t_single_threaded->mu_);
    t_single_threaded->closed_ = true;
    dropped.swap(t_single_threaded->queue_);
  }
  t_single_threaded.reset();
}

ApartmentContext::ApartmentContext(Kind kind) : kind_(kind), owner_(std::this_thread::get_id()) {
  if (kind_ != Kind::kSingleThreaded) return;
  // Made on the owner thread, which thereby gets its message queue.
  pump_fd_.reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!pump_fd_) return;
  for (int fd : {WorkFd(), ThreadMessageFd()}) {
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = fd;
    if (fd < 0 || ::epoll_ctl(pump_fd_.get(), EPOLL_CTL_ADD, fd, &watch) != 0) {
      pump_fd_.reset();  // waits then watch the work alone
      return;
    }
  }
}

bool ApartmentContext::IsOwnerThread() const {
  return kind_ == Kind::kSingleThreaded && owner_ == std::this_thread::get_id();
}

void ApartmentContext::Post(std::function<void()> work) {
  if (kind_ == Kind::kMultithreaded) {
    MultithreadedPool().Post(std::move(work));
    return;
  }
  std::function<void()> hook;
  {
    std::unique_lock lock(mu_);
    if (closed_) {
      lock.unlock();
      work = nullptr;
      return;
    }
    queue_.push_back(std::move(work));
    hook = post_hook_;
  }
  work_.Set();
  changed_.notify_all();
  if (hook) hook();
}

bool ApartmentContext::RunOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  auto work = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  work();
  work = nullptr;
  lock.lock();
  return true;
}

void ApartmentContext::Wait(const std::function<bool()>& done) {
  if (!IsOwnerThread()) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, done);
    return;
  }
  while (!done()) {
    const DWORD timer = Pump();
    if (done()) return;
    WaitForObjects({}, false, timer, PumpFd());
  }
}

void ApartmentContext::Wake() {
  { std::lock_guard lock(mu_); }
  changed_.notify_all();
  // The owner polls: the work event wakes it, and its next RunPending clears it.
  if (kind_ == Kind::kSingleThreaded) work_.Set();
}

DWORD ApartmentContext::Pump() {
  RunPending();
  return DispatchThreadMessages();
}

int ApartmentContext::PumpFd() const {
  return pump_fd_ ? pump_fd_.get() : WorkFd();
}

int ApartmentContext::WorkFd() const {
  ObjectRef object = ObjectFromHandle(work_.get());
  return object ? object->WaitFd() : -1;
}

void ApartmentContext::RunPending() {
  work_.Reset();
  std::unique_lock lock(mu_);
  for (std::size_t n = queue_.size(); n > 0 && RunOne(lock); --n) {
  }
}

void ApartmentContext::SetPostHook(std::function<void()> hook) {
  std::lock_guard lock(mu_);
  post_hook_ = std::move(hook);
}

}  // namespace pellam

HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD timeout_ms, ULONG count, HANDLE* handles,
                                 DWORD* index) {
  if (!index) return E_INVALIDARG;
  *index = 0;
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return E_INVALIDARG;
  std::vector<pellam::ObjectRef> refs;
  std::vector<pellam::KernelObject*> objects;
  for (ULONG i = 0; i < count; ++i) {
    refs.push_back(pellam::ObjectFromHandle(handles[i]));
    if (!refs.back()) return E_INVALIDARG;
    objects.push_back(refs.back().get());
  }
  auto apartment = pellam::ApartmentContext::Current();
  const bool serves = apartment->IsOwnerThread();
  const int pump_fd = serves ? apartment->PumpFd() : -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    DWORD wait = serves ? apartment->Pump() : INFINITE;
    if (timeout_ms != INFINITE) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      wait = std::min<DWORD>(wait, left.count() <= 0 ? 0 : static_cast<DWORD>(left.count()));
    }
    const DWORD r = pellam::WaitForObjects(objects, (flags & COWAIT_WAITALL) != 0, wait, pump_fd);
    if (r < WAIT_OBJECT_0 + count) {
      *index = r - WAIT_OBJECT_0;
      return S_OK;
    }
    if (r == WAIT_OBJECT_0 + count) continue;  // work arrived
    if (r == WAIT_FAILED) return E_INVALIDARG;
    if (timeout_ms != INFINITE && std::chrono::steady_clock::now() >= end) {
      return RPC_S_CALLPENDING;
    }
  }
}
