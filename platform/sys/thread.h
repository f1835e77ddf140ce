// Threads with a requested stack size and their ids.
//
// A thread gets at least kMinThreadStack bytes of stack whatever it asks for:
// glibc and exception unwinding need that much. A thread's HANDLE is signalled
// when the thread has ended, so it can be waited for like any kernel object.
// Any thread. Threads cannot be suspended, and nothing ends a thread from
// outside.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/base/win_types.h"
#include "platform/sys/handle.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

// Starts `start(parameter)` on a new thread. `flags` may only hold
// STACK_SIZE_PARAM_IS_A_RESERVATION (other flags fail with
// ERROR_INVALID_PARAMETER). `thread_id`, when given, receives the new
// thread's id. Null with ERROR_NOT_ENOUGH_MEMORY when no thread can be made.
HANDLE CreateThread(const SECURITY_ATTRIBUTES* security, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags, DWORD* thread_id);
// STILL_ACTIVE while the thread runs, then the value its routine returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
// The kernel's id of the calling thread: unique among the live threads of
// the system, and the same value every call on one thread.
DWORD GetCurrentThreadId();

namespace pellam {

inline constexpr std::size_t kMinThreadStack = 256 * 1024;

// A thread running a callable; the owner waits for it to end when the Thread
// is destroyed. An exception escaping the callable ends the process, as it
// would for std::thread.
class Thread {
 public:
  // Throws std::system_error when the thread cannot be started.
  explicit Thread(std::function<void()> body, std::size_t stack_size = 0);
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&&) = delete;
  ~Thread();

  DWORD id() const { return id_; }
  HANDLE handle() const { return handle_.get(); }
  // True when the thread has ended within the timeout.
  bool Join(DWORD timeout_ms = INFINITE) const;

 private:
  UniqueHandle handle_;
  DWORD id_ = 0;
};

}  // namespace pellam
