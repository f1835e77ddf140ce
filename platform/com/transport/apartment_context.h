// Where an object's incoming calls run. The multithreaded apartment serves
// calls on a thread pool that grows with them; a single-threaded apartment is a queue
// owned by one thread, which runs the queue whenever it waits (for an
// outgoing call, an event or a message), so that a peer can call back into
// it while it is blocked in its own call. Such a wait also dispatches the
// thread's messages that have somewhere to go (timer procedures, the
// thread's message procedure; see message_queue.h), so that the thread does
// not seem hung while it waits. CoInitializeEx (co_runtime.h) decides which
// apartment a thread is in; this is the transport's side of it.
//
// Threading: Post and Wake from any thread; Wait and RunPending only on the
// owning thread of a single-threaded apartment.
// Not guaranteed: work queued when or after the owner leaves the apartment
// runs nowhere (it is destroyed, which fails incoming calls and posted calls
// instead of leaving their callers waiting).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/hresult.h"
#include "platform/base/unique_fd.h"
#include "platform/sys/event.h"

inline constexpr HRESULT RPC_S_CALLPENDING = pellam::detail::Hr(0x80010115);
inline constexpr DWORD COWAIT_WAITALL = 0x1;

// Waits for the handles (one, or all with COWAIT_WAITALL) as the calling
// thread's apartment waits: a single-threaded apartment serves its incoming
// calls and dispatches its thread's messages meanwhile. `*index` is the handle signalled; RPC_S_CALLPENDING when
// the timeout passed.
HRESULT CoWaitForMultipleHandles(DWORD flags, DWORD timeout_ms, ULONG count, HANDLE* handles,
                                 DWORD* index);

namespace pellam {

class ApartmentContext {
 public:
  enum class Kind { kSingleThreaded, kMultithreaded };

  // The calling thread's apartment; a thread that did not initialise belongs
  // to the multithreaded one, as it would implicitly.
  static std::shared_ptr<ApartmentContext> Current();
  static std::shared_ptr<ApartmentContext> Multithreaded();
  // The calling thread left its single-threaded apartment.
  static void LeaveCurrent();

  explicit ApartmentContext(Kind kind);
  ApartmentContext(const ApartmentContext&) = delete;
  ApartmentContext& operator=(const ApartmentContext&) = delete;

  Kind kind() const { return kind_; }
  bool IsOwnerThread() const;

  // Runs `work` in the apartment: queued to its thread, or on the pool.
  void Post(std::function<void()> work);
  // Blocks until `done()` holds. In a single-threaded apartment the owner runs
  // queued work and dispatches its thread's messages meanwhile; whoever makes
  // `done()` true must call Wake().
  void Wait(const std::function<bool()>& done);
  void Wake();
  // Runs the work queued so far (owner thread only).
  void RunPending();
  // Owner thread: runs the work queued so far and dispatches the thread's
  // messages; returns the milliseconds until a timer is due for dispatching.
  DWORD Pump();
  // A descriptor the owner polls while it waits: readable when work is
  // queued, a waiter was woken or the thread's message queue has input.
  int PumpFd() const;
  // A descriptor readable while work may be queued; RunPending clears it.
  int WorkFd() const;
  // Called after each Post, from the posting thread: lets a GUI thread that
  // owns the apartment schedule RunPending in its own event loop.
  void SetPostHook(std::function<void()> hook);

 private:
  bool RunOne(std::unique_lock<std::mutex>& lock);

  const Kind kind_;
  const std::thread::id owner_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::function<void()> post_hook_;
  bool closed_ = false;
  Event work_{Event::Kind::kManual};
  UniqueFd pump_fd_;  // epoll over work_ and the owner's message queue
};

}  // namespace pellam
