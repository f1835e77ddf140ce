/*
 * Gives each thread a queue of posted messages, a quit flag and timers, with an eventfd that wakes
 * its owner. A poster finds the queue by thread id in a process-wide table, adds the message and
 * then writes to the eventfd. The owning thread reaches its queue through a thread-local; its
 * blocking calls drain the eventfd, look at the queue and only then sleep. Timers never touch the
 * eventfd: their due times become poll timeouts, and their messages are made at the moment they
 * are taken.
 */
#include "platform/sys/message_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/win_error.h"
#include "platform/sys/time.h"

namespace pellam {
namespace {

using Clock = std::chrono::steady_clock;

bool InRange(UINT message, UINT min, UINT max) {
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

class MessageQueue {
 public:
  // Non-blocking, so that draining a queue with no pending signal returns instead of hanging.
  MessageQueue() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~MessageQueue() {
    if (fd_ >= 0) ::close(fd_);
  }
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

  void Post(const MSG& msg) {
    {
      std::lock_guard lock(mu_);
      posted_.push_back(msg);
    }
    // Signalled after the message is in place, so that a woken reader finds it.
    Signal();
  }
  void Quit(int code) {
    {
      std::lock_guard lock(mu_);
      quit_ = true;
      quit_code_ = code;
    }
    Signal();
  }
  // Forgets earlier signals; callers drain before they look at the queue.
  void Drain() {
    // One read resets the counter to zero however many posts added to it. Draining after the look
    // instead would lose the wake-up of a message posted in between.
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(fd_, &count, sizeof count);
  }

  // The first message in [min, max]: posted ones, then WM_QUIT, then due
  // timers. False when there is none now.
  bool Take(MSG* out, UINT min, UINT max, bool remove) {
    std::lock_guard lock(mu_);
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
      // Messages outside the filter keep their place and order for a later call.
      if (!InRange(it->message, min, max)) continue;
      *out = *it;
      if (remove) posted_.erase(it);
      return true;
    }
    if (quit_ && InRange(WM_QUIT, min, max)) {
      *out = Message(WM_QUIT, static_cast<WPARAM>(quit_code_), 0);
      if (remove) quit_ = false;
      return true;
    }
    if (!InRange(WM_TIMER, min, max)) return false;
    const auto now = Clock::now();
    for (Timer& timer : timers_) {
      if (timer.due > now) continue;
      *out = Message(WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc));
      // Counted from now, not from the missed due time, so late ticks are not made up: a 100 ms
      // timer read 350 ms late gives one message and is next due 100 ms after that read. A peek
      // without removal leaves it due.
      if (remove) timer.due = now + timer.period;
      return true;
    }
    return false;
  }

  // The first posted message (when `posted` holds) or else the first due
  // timer with a procedure; what a pumping wait may dispatch.
  bool TakeDispatchable(MSG* out, bool posted) {
    std::lock_guard lock(mu_);
    if (posted && !posted_.empty()) {
      *out = posted_.front();
      posted_.pop_front();
      return true;
    }
    const auto now = Clock::now();
    for (Timer& timer : timers_) {
      // A timer without a procedure stays due, for the thread's own loop to read as WM_TIMER.
      if (!timer.proc || timer.due > now) continue;
      *out = Message(WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc));
      timer.due = now + timer.period;
      return true;
    }
    return false;
  }

  bool HasInput(DWORD mask) {
    std::lock_guard lock(mu_);
    // A pending quit counts as a posted message here.
    if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!posted_.empty() || quit_)) return true;
    if (!(mask & QS_TIMER)) return false;
    const auto now = Clock::now();
    for (const Timer& timer : timers_) {
      if (timer.due <= now) return true;
    }
    return false;
  }

  // Milliseconds until the next timer (with a procedure, when
  // `with_proc_only`) is due; INFINITE without one.
  DWORD UntilTimer(bool with_proc_only = false) {
    std::lock_guard lock(mu_);
    DWORD wait = INFINITE;
    const auto now = Clock::now();
    for (const Timer& timer : timers_) {
      if (with_proc_only && !timer.proc) continue;
      // Rounded up: with 0.4 ms left, rounding down would give 0 and the caller would spin until
      // the timer is due. An overdue timer gives 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now).count();
      wait = std::min<DWORD>(wait, left <= 0 ? 0 : static_cast<DWORD>(left));
    }
    return wait;
  }

  UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    std::lock_guard lock(mu_);
    // Periods below 10 ms are raised to 10.
    const std::chrono::milliseconds period(std::max<UINT>(elapse_ms, 10));
    for (Timer& timer : timers_) {
      if (id != 0 && timer.id == id) {
        // Replaces period, due time and procedure together, so the countdown starts again. No
        // signal is needed, since only the owning thread sets its timers and it is not asleep
        // here.
        timer = Timer{id, period, Clock::now() + period, proc};
        return id;
      }
    }
    if (id == 0) id = next_timer_id_++;
    timers_.push_back(Timer{id, period, Clock::now() + period, proc});
    return id;
  }

  bool KillTimer(UINT_PTR id) {
    std::lock_guard lock(mu_);
    // As timer messages are made only when taken, none made for this timer is left in the queue
    // afterwards.
    return std::erase_if(timers_, [&](const Timer& t) { return t.id == id; }) > 0;
  }

 private:
  struct Timer {
    UINT_PTR id;
    std::chrono::milliseconds period;
    Clock::time_point due;
    TIMERPROC proc;
  };

  static MSG Message(UINT message, WPARAM wparam, LPARAM lparam) {
    return MSG{nullptr, message, wparam, lparam, static_cast<DWORD>(GetTickCount64()), {0, 0}};
  }

  void Signal() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }

  const int fd_;
  std::mutex mu_;
  std::deque<MSG> posted_;
  bool quit_ = false;
  int quit_code_ = 0;
  std::vector<Timer> timers_;
  // Starts at 1, because 0 asks for a new id and also reports failure.
  UINT_PTR next_timer_id_ = 1;
};

// The queues of the threads that have one, by thread id. Never destroyed:
// threads may end while the process exits.
struct Queues {
  std::mutex mu;
  std::map<DWORD, std::shared_ptr<MessageQueue>> by_thread;
};

Queues& TheQueues() {
  static Queues* queues = new Queues;
  return *queues;
}

// Ties a queue to its thread's life. At thread exit the table entry goes, so later posts fail and
// a new thread given the same id does not inherit the queue.
struct ThreadQueue {
  std::shared_ptr<MessageQueue> queue;
  DWORD thread_id = 0;
  std::function<void(const MSG&)> proc;
  ~ThreadQueue() {
    // A thread may have set a procedure without ever making a queue.
    if (!queue) return;
    Queues& q = TheQueues();
    std::lock_guard lock(q.mu);
    q.by_thread.erase(thread_id);
  }
};

thread_local ThreadQueue t_queue;

// The calling thread's queue, made on first use; null when no descriptor
// was left for it.
MessageQueue* OwnQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<MessageQueue>();
    // A failed queue is not kept, so the next call tries again.
    if (!queue->ok()) return nullptr;
    t_queue.thread_id = static_cast<DWORD>(::gettid());
    t_queue.queue = queue;
    Queues& q = TheQueues();
    std::lock_guard lock(q.mu);
    q.by_thread[t_queue.thread_id] = std::move(queue);
  }
  return t_queue.queue.get();
}

bool ValidFilter(HWND hwnd, UINT min, UINT max) {
  return !hwnd && (min <= max || max == 0);
}

bool Wait(MessageQueue& queue, DWORD timeout_ms) {
  pollfd fd{queue.fd(), POLLIN, 0};
  return ::poll(&fd, 1, timeout_ms == INFINITE ? -1 : static_cast<int>(timeout_ms)) > 0;
}

}  // namespace
}  // namespace pellam

using pellam::OwnQueue;

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<pellam::MessageQueue> queue;
  {
    pellam::Queues& q = pellam::TheQueues();
    std::lock_guard lock(q.mu);
    auto found = q.by_thread.find(thread_id);
    // The shared reference keeps the queue alive if its thread ends before Post below. TRUE
    // therefore means queued, not that it will be read.
    if (found != q.by_thread.end()) queue = found->second;
  }
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  queue->Post(MSG{nullptr, message, wparam, lparam, static_cast<DWORD>(GetTickCount64()), {0, 0}});
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  pellam::MessageQueue* queue = OwnQueue();
  if (!msg || !queue || !pellam::ValidFilter(hwnd, min, max)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  while (true) {
    queue->Drain();
    if (queue->Take(msg, min, max, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // The result does not matter: after a signal, a due timer or an interruption alike, the loop
    // looks at the queue again.
    pellam::Wait(*queue, queue->UntilTimer());
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  pellam::MessageQueue* queue = OwnQueue();
  if (!msg || !queue || !pellam::ValidFilter(hwnd, min, max)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Nothing sleeps here, so nothing is drained; the blocking calls drain before they look.
  return queue->Take(msg, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

void PostQuitMessage(int exit_code) {
  if (pellam::MessageQueue* queue = OwnQueue()) queue->Quit(exit_code);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER without a procedure falls through to the thread's message procedure, if there is
  // one.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
  } else if (pellam::t_queue.proc && !msg->hwnd) {
    // A copy: the procedure may replace itself.
    auto proc = pellam::t_queue.proc;
    proc(*msg);
  }
  return 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  pellam::MessageQueue* queue = OwnQueue();
  if (hwnd || !queue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return queue->SetTimer(id, elapse_ms, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  pellam::MessageQueue* queue = OwnQueue();
  if (hwnd || !queue || !queue->KillTimer(id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask) {
  pellam::MessageQueue* queue = OwnQueue();
  // One fewer than the usual limit, because index `count` stands for the queue.
  if (!queue || count > MAXIMUM_WAIT_OBJECTS - 1 || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<pellam::ObjectRef> refs;
  std::vector<pellam::KernelObject*> objects;
  for (DWORD i = 0; i < count; ++i) {
    refs.push_back(pellam::ObjectFromHandle(handles[i]));
    if (!refs.back()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(refs.back().get());
  }
  const auto end = pellam::Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    queue->Drain();
    // The queue is looked at before the objects, so input wins over a signalled handle and leaves
    // its signal untaken. It ends a wait_all wait too.
    if (queue->HasInput(wake_mask)) return WAIT_OBJECT_0 + count;
    DWORD wait = (wake_mask & QS_TIMER) ? queue->UntilTimer() : INFINITE;
    if (timeout_ms != INFINITE) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - pellam::Clock::now());
      // Sleep for the shorter of the next timer and the time left. Once the end has passed this is
      // 0, which still tries the objects once.
      wait = std::min<DWORD>(wait, left.count() <= 0 ? 0 : static_cast<DWORD>(left.count()));
    }
    const DWORD r = pellam::WaitForObjects(objects, wait_all != FALSE, wait, queue->fd());
    // Input outside `wake_mask` also lands here; it is drained, stays queued, and the wait goes
    // on.
    if (r == WAIT_OBJECT_0 + count) continue;  // queue input: checked above
    if (r != WAIT_TIMEOUT) return r;
    // WAIT_TIMEOUT may only mean that a timer is due. With a 500 ms timeout and a timer due in
    // 100, the wait ends at 100, and the next pass reports the timer as queue input.
    if (timeout_ms != INFINITE && pellam::Clock::now() >= end) return WAIT_TIMEOUT;
  }
}

namespace pellam {

void SetThreadMessageProc(std::function<void(const MSG&)> proc) {
  // Makes no queue, so posting to this thread still fails until something else makes one.
  t_queue.proc = std::move(proc);
}

DWORD DispatchThreadMessages() {
  MessageQueue* queue = OwnQueue();
  if (!queue) return INFINITE;
  // This also clears the signal of messages that stay queued. They are not lost, since GetMessage
  // and MsgWaitForMultipleObjects look before they sleep.
  queue->Drain();
  // The procedure is tested anew for each message, so one that removes itself leaves the remaining
  // posted messages queued. The queue's lock is not held during dispatch, so procedures may post
  // or change timers.
  MSG msg;
  while (queue->TakeDispatchable(&msg, static_cast<bool>(t_queue.proc))) DispatchMessage(&msg);
  return queue->UntilTimer(true);
}

int ThreadMessageFd() {
  MessageQueue* queue = OwnQueue();
  // The queue owns the descriptor and closes it. A due timer does not make it readable, so a
  // caller polling it also needs the timeout from DispatchThreadMessages.
  return queue ? queue->fd() : -1;
}

}  // namespace pellam
