/*
 * Provides the Windows thread calls on top of pthreads. CreateThread makes a kernel object with
 * two references, one for the caller's handle and one for the new thread, and passes the start
 * data in a block on its own stack. RunThread copies that block, releases the creator, runs the
 * routine and then publishes the exit code through the object, which wakes waiters. The Thread
 * class sits above this and hands its callable over on the heap. Threads are detached, so waiting
 * goes through the handle and not pthread_join.
 */
#include "platform/sys/thread.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <latch>
#include <memory>
#include <system_error>

#include "platform/base/last_error.h"
#include "platform/base/unique_fd.h"
#include "platform/base/win_error.h"

namespace pellam {

// Signalled (its eventfd readable) once the thread's routine has returned.
class ThreadObject : public KernelObject {
 public:
  ThreadObject() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_) throw std::system_error(errno, std::generic_category(), "eventfd");
  }

  int WaitFd() const override { return fd_.get(); }
  // Only reads the flag, so a wait consumes nothing and any number of waiters succeed once the
  // thread has ended.
  bool TryAcquire() override { return ended_.load(std::memory_order_acquire); }

  // The acquire load pairs with the release store in End: whoever sees the flag also sees the exit
  // code.
  DWORD ExitCode() const {
    return ended_.load(std::memory_order_acquire) ? exit_code_ : STILL_ACTIVE;
  }
  void End(DWORD exit_code) {
    // The order matters: the code before the flag that publishes it, and the flag before the
    // write, or a waiter woken by the eventfd could still find the thread unended.
    exit_code_ = exit_code;
    ended_.store(true, std::memory_order_release);
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_.get(), &one, sizeof one);
  }

 private:
  UniqueFd fd_;
  DWORD exit_code_ = 0;
  std::atomic<bool> ended_{false};
};

namespace {

struct StartBlock {
  LPTHREAD_START_ROUTINE start;
  void* parameter;
  ObjectRef object;  // the thread's own reference, dropped when it ends
  DWORD id = 0;
  std::latch started{1};
};

void* RunThread(void* arg) {
  auto* block = static_cast<StartBlock*>(arg);
  // Everything needed later is copied or moved out first, because the creator's stack frame
  // holding the block may go once the latch opens.
  LPTHREAD_START_ROUTINE start = block->start;
  void* parameter = block->parameter;
  ObjectRef object = std::move(block->object);
  block->id = GetCurrentThreadId();
  block->started.count_down();  // `block` is gone after this
  DWORD code = start(parameter);
  // The thread's own reference keeps the object alive here even if the caller has already closed
  // the handle.
  static_cast<ThreadObject*>(object.get())->End(code);
  return nullptr;
}

DWORD RunFunction(void* parameter) {
  // Takes the callable back into ownership, so it is deleted on this thread after it has run.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

Thread::Thread(std::function<void()> body, std::size_t stack_size) {
  // On the heap because the callable must outlive this constructor. Until the release below it is
  // still owned here, so a failed start frees it.
  auto heap_body = std::make_unique<std::function<void()>>(std::move(body));
  handle_.reset(CreateThread(nullptr, stack_size, RunFunction, heap_body.get(), 0, &id_));
  if (!handle_) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot start a thread");
  }
  heap_body.release();  // the thread owns it now
}

Thread::~Thread() {
  if (handle_) Join();
}

bool Thread::Join(DWORD timeout_ms) const {
  return WaitForSingleObject(handle_.get(), timeout_ms) == WAIT_OBJECT_0;
}

}  // namespace pellam

HANDLE CreateThread(const SECURITY_ATTRIBUTES*, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD flags, DWORD* thread_id) {
  // Masking out the one permitted flag must leave zero: 0 and 0x00010000 pass, 4 does not.
  if (start == nullptr || (flags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<pellam::ThreadObject> object;
  try {
    object = std::make_unique<pellam::ThreadObject>();
  } catch (const std::system_error&) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  const long page = sysconf(_SC_PAGESIZE);
  std::size_t size = std::max<std::size_t>(stack_size, pellam::kMinThreadStack);
  // Rounds up to whole pages: with pages of 4096 bytes, 300000 becomes 74 pages, 303104 bytes.
  size = (size + page - 1) / page * page;
  if (pthread_attr_setstacksize(&attr, size) != 0) {
    pthread_attr_destroy(&attr);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  object->AddRef();  // the thread's reference
  pellam::StartBlock block{start, parameter, pellam::ObjectRef(object.get())};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, pellam::RunThread, &block);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // RunThread will never take this reference, so it is dropped here; `object` then frees the
    // thread object on return.
    block.object.reset();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The new thread reads `block` from this stack frame, so returning earlier would leave it a
  // dangling pointer. The wait also makes the id ready to read.
  block.started.wait();
  if (thread_id != nullptr) *thread_id = block.id;
  return pellam::MakeHandle(object.release());
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) {
  pellam::ObjectRef ref = pellam::ObjectFromHandle(thread);
  // Gives null for an object of another kind, so an event's handle fails as ERROR_INVALID_HANDLE.
  // That error also wins when both arguments are bad.
  auto* object = dynamic_cast<pellam::ThreadObject*>(ref.get());
  if (object == nullptr || exit_code == nullptr) {
    SetLastError(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exit_code = object->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Not cached: a forked child's thread has a new id.
  return static_cast<DWORD>(gettid());
}
