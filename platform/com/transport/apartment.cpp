/*
 * Keeps each thread's apartment in thread-local state, where null stands for the shared
 * multithreaded one, whose work goes straight to the thread pool. For a single-threaded one, Post
 * queues work under the mutex, and the owner takes it out in Wait or RunPending through RunOne,
 * which releases the mutex while the work runs.
 */
#include "platform/com/transport/apartment.h"

#include "platform/com/transport/elastic_thread_pool.h"

namespace pellam {
namespace {

struct ThreadApartment {
  std::shared_ptr<Apartment> apartment;  // null: implicitly multithreaded
  int init_count = 0;
};

thread_local ThreadApartment t_apartment;

}  // namespace

std::shared_ptr<Apartment> Apartment::Multithreaded() {
  static const auto mta = std::make_shared<Apartment>(Kind::kMultithreaded);
  return mta;
}

std::shared_ptr<Apartment> Apartment::Current() {
  return t_apartment.apartment ? t_apartment.apartment : Multithreaded();
}

Apartment::Apartment(Kind kind) : kind_(kind), owner_(std::this_thread::get_id()) {}

Apartment::~Apartment() = default;

bool Apartment::IsOwnerThread() const {
  return kind_ == Kind::kSingleThreaded && owner_ == std::this_thread::get_id();
}

void Apartment::Post(std::function<void()> work) {
  if (kind_ == Kind::kMultithreaded) {
    ElasticThreadPool::Shared().Post(std::move(work));
    return;
  }
  std::function<void()> hook;
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(work));
    // Copied under the lock but called after it is released, so the hook may itself call Post or
    // SetPostHook without deadlock.
    hook = post_hook_;
  }
  changed_.notify_all();
  if (hook) hook();
}

bool Apartment::RunOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  auto work = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  work();
  // Destroys the captures before relocking, since their destructors may post here too.
  work = nullptr;
  lock.lock();
  return true;
}

void Apartment::Wait(const std::function<bool()>& done) {
  std::unique_lock lock(mu_);
  // `done` runs with `mu_` held, so it must not call Post or Wake on this apartment.
  while (!done()) {
    if (IsOwnerThread() && RunOne(lock)) continue;
    changed_.wait(lock);
  }
}

// Taking the mutex first keeps the wake-up from falling between a waiter's failed `done()` check
// and its sleep.
void Apartment::Wake() {
  { std::lock_guard lock(mu_); }
  changed_.notify_all();
}

void Apartment::RunPending() {
  std::unique_lock lock(mu_);
  // The count is fixed at the start: work posted by running work waits for a later round, so this
  // loop ends.
  for (std::size_t n = queue_.size(); n > 0 && RunOne(lock); --n) {
  }
}

void Apartment::SetPostHook(std::function<void()> hook) {
  std::lock_guard lock(mu_);
  post_hook_ = std::move(hook);
}

}  // namespace pellam

using pellam::Apartment;
using pellam::t_apartment;

HRESULT CoInitializeEx(void*, DWORD flags) {
  const bool single = (flags & COINIT_APARTMENTTHREADED) != 0;
  if (t_apartment.init_count > 0) {
    const bool is_single = t_apartment.apartment != nullptr;
    // A refused call is not counted, so it must not be matched by CoUninitialize.
    if (single != is_single) return RPC_E_CHANGED_MODE;
    ++t_apartment.init_count;
    return S_FALSE;
  }
  if (single) t_apartment.apartment = std::make_shared<Apartment>(Apartment::Kind::kSingleThreaded);
  t_apartment.init_count = 1;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) {
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
  if (t_apartment.init_count == 0) return;
  if (--t_apartment.init_count == 0) t_apartment.apartment.reset();
}
